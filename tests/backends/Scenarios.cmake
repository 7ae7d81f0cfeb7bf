# The names of the scenarios in tests/backends/scenarios.txt, for one CTest test each.
function(vantor_backend_scenarios out)
  file(STRINGS "${PROJECT_SOURCE_DIR}/tests/backends/scenarios.txt" lines REGEX "^[a-z0-9-]+ *\\|")
  set(names "")
  foreach(line ${lines})
    string(REGEX REPLACE " *\\|.*" "" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${PROJECT_SOURCE_DIR}/tests/backends/scenarios.txt")
  set(${out} ${names} PARENT_SCOPE)
endfunction()
