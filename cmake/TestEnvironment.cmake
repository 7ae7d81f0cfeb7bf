# Tests keep every file they make inside the build folder: the window system's and the
# renderer's caches (mesa's shader cache, fontconfig's), Wine's prefix and the menu entries it
# writes, and temporary files all go below <build>/test-home, never to the user's home or /tmp.
#
#   VANTOR_TEST_ENVIRONMENT          the variables, for set_tests_properties(... ENVIRONMENT)
#   vantor_isolate_tests()           sets them on every test added so far in this folder
# GoogleTest's discovered tests cannot take a list-valued ENVIRONMENT through
# gtest_discover_tests' PROPERTIES, so their executables are started through env(1) with the
# same variables instead (gtest_discover_tests below).
set(VANTOR_TEST_HOME "${CMAKE_BINARY_DIR}/test-home")
foreach(dir cache config data tmp)
  file(MAKE_DIRECTORY "${VANTOR_TEST_HOME}/${dir}")
endforeach()
set(VANTOR_TEST_ENVIRONMENT
    "XDG_CACHE_HOME=${VANTOR_TEST_HOME}/cache"
    "XDG_CONFIG_HOME=${VANTOR_TEST_HOME}/config"
    "XDG_DATA_HOME=${VANTOR_TEST_HOME}/data"
    "TMPDIR=${VANTOR_TEST_HOME}/tmp"
    "WINEPREFIX=${CMAKE_BINARY_DIR}/wine/prefix")

function(vantor_isolate_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${VANTOR_TEST_ENVIRONMENT}")
  endif()
endfunction()

if(COMMAND gtest_discover_tests AND NOT CMAKE_CROSSCOMPILING)
  function(gtest_discover_tests target)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR env ${VANTOR_TEST_ENVIRONMENT})
    _gtest_discover_tests(${target} ${ARGN})
  endfunction()
endif()
