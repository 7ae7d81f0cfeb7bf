# What a configure builds, said once at its end: every component ON or OFF and why, so that
# nothing is left out without the user seeing it.
#
#   vantor_component(<name> <ON|OFF> <why>)   records one line of the summary
#   vantor_require_package(<Package> <debian-package> [find_package arguments...])
#   vantor_require_program(<var> <program> <debian-package>)
#   vantor_print_summary()

function(vantor_component name state why)
  set_property(GLOBAL APPEND PROPERTY VANTOR_COMPONENTS "${name}|${state}|${why}")
endfunction()

# find_package that fails the configure with the Debian package to install.
macro(vantor_require_package package debian)
  find_package(${package} ${ARGN} QUIET)
  if(NOT ${package}_FOUND)
    message(FATAL_ERROR "${package} not found: install the Debian package ${debian} "
                        "(scripts/install-deps.sh does)")
  endif()
endmacro()

# find_program that fails the configure with the Debian package to install.
function(vantor_require_program var program debian)
  find_program(${var} NAMES ${program})
  if(NOT ${var})
    message(FATAL_ERROR "${program} not found: install the Debian package ${debian} "
                        "(scripts/install-deps.sh does)")
  endif()
endfunction()

function(vantor_print_summary)
  get_property(components GLOBAL PROPERTY VANTOR_COMPONENTS)
  message(STATUS "")
  message(STATUS "What this build makes (${CMAKE_BINARY_DIR}):")
  foreach(entry ${components})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 state)
    list(GET fields 2 why)
    string(LENGTH "${name}" length)
    math(EXPR pad "46 - ${length}")
    if(pad LESS 1)
      set(pad 1)
    endif()
    string(REPEAT " " ${pad} spaces)
    if(state STREQUAL "ON")
      set(state "ON ")
    endif()
    message(STATUS "  ${name}${spaces}${state}  ${why}")
  endforeach()
  message(STATUS "")
endfunction()
