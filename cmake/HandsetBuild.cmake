# The handset build, included by the top-level CMakeLists in place of the host build: the two
# programs with their libraries and platform/handset, linked at a fixed base and turned into
# handset executables (ARM PE files) by our converter, tools/pe_link, which is built for the
# host on the side. Every executable is linked twice: once with its system calls left open, to
# learn which exports it needs; then with an import thunk for each of those.
#
#   bin/<program>.exe            the handset executable
#   bin/<program>.symbols.json   the program's symbols and addresses (for reading its state)
#   elf/<program>.elf            the linked image the converter read, with debug information
enable_language(ASM)
include(ExternalProject)
include(cmake/ProgramResources.cmake)
enable_testing()

# The converter, for the host (no toolchain file is handed on).
set(VANTOR_PE_LINK "${CMAKE_BINARY_DIR}/host-tools/pe_link")
ExternalProject_Add(pe_link_host
  SOURCE_DIR "${PROJECT_SOURCE_DIR}/tools/pe_link"
  BINARY_DIR "${CMAKE_BINARY_DIR}/host-tools"
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS "${VANTOR_PE_LINK}")

add_library(harness STATIC
  harness/current_platform.cpp
  harness/debug_print.cpp
  harness/key_hook.cpp
  harness/registry_protocol.cpp
  harness/wide_text.cpp)
add_library(classlib STATIC
  platform/classlib/application.cpp
  platform/classlib/dialog.cpp
  platform/classlib/drawing.cpp
  platform/classlib/window.cpp)
add_library(vantor_program STATIC
  vantor/key_events.cpp
  vantor/key_layouts.cpp
  vantor/key_table.cpp
  vantor/keyboard_render.cpp
  vantor/test_dialog.cpp
  vantor/test_run.cpp
  vantor/test_state.cpp)
add_library(vantor1_program STATIC
  vantor1/key_capture.cpp
  vantor1/key_slot.cpp
  vantor1/line_test_app.cpp
  vantor1/line_test_dialog.cpp)
add_library(handset_platform STATIC platform/handset/handset_platform.cpp)
foreach(lib harness classlib vantor_program vantor1_program handset_platform)
  target_include_directories(${lib} PUBLIC "${PROJECT_SOURCE_DIR}")
endforeach()
target_link_libraries(classlib PUBLIC harness)
target_link_libraries(vantor_program PUBLIC harness)
target_link_libraries(vantor1_program PUBLIC classlib harness)
target_link_libraries(handset_platform PUBLIC harness)

add_program_resources(vantor vantor/vantor.rc DEPENDS vantor/vantor_rc.h vantor/res/vantor.ico)
include("${PROJECT_SOURCE_DIR}/vantor1/artwork.cmake")
add_program_resources(vantor1 vantor1/vantor1.rc DEPENDS vantor1/resource.h ${VANTOR1_ARTWORK})

# libgcc (division helpers such as __aeabi_uldivmod) last on every link line, after all of ours.
set(CMAKE_CXX_STANDARD_LIBRARIES "-lgcc")

set(VANTOR_HANDSET_LD "${PROJECT_SOURCE_DIR}/platform/handset/handset.ld")
set(VANTOR_ELF_DIR "${CMAKE_BINARY_DIR}/elf")

# add_handset_executable(<name> <main source> <program library>)
function(add_handset_executable name main program)
  add_library(${name}_entry OBJECT "${main}" platform/handset/runtime.cpp)
  target_include_directories(${name}_entry PRIVATE "${PROJECT_SOURCE_DIR}")
  set(link_options -nostdlib -nostartfiles "-T${VANTOR_HANDSET_LD}" -Wl,--gc-sections
                   -Wl,--no-wchar-size-warning -Wl,--no-enum-size-warning
                   -Wl,--no-warn-rwx-segments)

  # Pass 1: the system calls left open, to be listed.
  add_executable(${name}_open $<TARGET_OBJECTS:${name}_entry>)
  target_link_libraries(${name}_open PRIVATE ${program} handset_platform)
  target_link_options(${name}_open PRIVATE ${link_options} -Wl,--unresolved-symbols=ignore-all)
  set_target_properties(${name}_open PROPERTIES OUTPUT_NAME "${name}_open.elf"
                        RUNTIME_OUTPUT_DIRECTORY "${VANTOR_ELF_DIR}" LINK_DEPENDS "${VANTOR_HANDSET_LD}")

  set(imports "${CMAKE_BINARY_DIR}/${name}_imports.s")
  add_custom_command(
    OUTPUT "${imports}"
    COMMAND "${VANTOR_PE_LINK}" imports "$<TARGET_FILE:${name}_open>" "${imports}"
    DEPENDS ${name}_open pe_link_host "${VANTOR_PE_LINK}"
    COMMENT "Listing the system calls of ${name}"
    VERBATIM)

  # Pass 2: every call resolved, through the generated thunks.
  add_executable(${name}_elf $<TARGET_OBJECTS:${name}_entry> "${imports}")
  target_link_libraries(${name}_elf PRIVATE ${program} handset_platform)
  target_link_options(${name}_elf PRIVATE ${link_options}
                      "-Wl,-Map=${VANTOR_ELF_DIR}/${name}.ld.map")
  set_target_properties(${name}_elf PROPERTIES OUTPUT_NAME "${name}.elf"
                        RUNTIME_OUTPUT_DIRECTORY "${VANTOR_ELF_DIR}" LINK_DEPENDS "${VANTOR_HANDSET_LD}")

  set(exe "${CMAKE_BINARY_DIR}/bin/${name}.exe")
  set(symbols "${CMAKE_BINARY_DIR}/bin/${name}.symbols.json")
  set(res "${CMAKE_BINARY_DIR}/${name}.res")
  add_custom_command(
    OUTPUT "${exe}" "${symbols}"
    COMMAND "${VANTOR_PE_LINK}" convert "$<TARGET_FILE:${name}_elf>" "${res}" "${exe}"
            "${symbols}"
    DEPENDS ${name}_elf "${res}" pe_link_host "${VANTOR_PE_LINK}"
    COMMENT "Converting ${name} into a handset executable"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS "${exe}" "${symbols}")
endfunction()

add_handset_executable(vantor platform/handset/vantor_main.cpp vantor_program)
add_handset_executable(vantor1 platform/handset/vantor1_main.cpp vantor1_program)
# The layout the emulated handset reads Vantor1's slots at (vantor1/handset_layout.h), checked
# against this compiler's: a change that moves them fails here.
add_library(vantor1_layout_check OBJECT platform/handset/vantor1_layout_check.cpp)
target_include_directories(vantor1_layout_check PRIVATE "${PROJECT_SOURCE_DIR}")
add_dependencies(vantor1 vantor1_layout_check)

# Checks of what the build made (scripts/test.sh runs them in its handset stage).
# The executables: handset PE files importing only system exports, with their resources.
set(vantor1_key_resources "")
foreach(code ${VANTOR1_KEY_CODES})
  list(APPEND vantor1_key_resources "2:${code}")
endforeach()
add_test(NAME handset_vantor_exe
         COMMAND "${VANTOR_PE_LINK}" check "${CMAKE_BINARY_DIR}/bin/vantor.exe" 5:102 9:2 14:101
                 CEUX:HI_RES_AWARE)
add_test(NAME handset_vantor1_exe
         COMMAND "${VANTOR_PE_LINK}" check "${CMAKE_BINARY_DIR}/bin/vantor1.exe" 5:102 14:128 2:129
                 CEUX:HI_RES_AWARE ${vantor1_key_resources})
# No instruction an ARMv5TE handset lacks; and the check itself catches one.
set(check_armv5te "${PROJECT_SOURCE_DIR}/platform/handset/tests/check-armv5te.sh")
add_test(NAME handset_armv5te_only
         COMMAND "${check_armv5te}" "${CMAKE_OBJDUMP}" "${VANTOR_ELF_DIR}/vantor.elf"
                 "${VANTOR_ELF_DIR}/vantor1.elf")
set(armv7_sample "${CMAKE_BINARY_DIR}/armv7_sample.o")
add_custom_command(
  OUTPUT "${armv7_sample}"
  COMMAND arm-none-eabi-as -march=armv7-a
          "${PROJECT_SOURCE_DIR}/platform/handset/tests/armv7_sample.s" -o "${armv7_sample}"
  DEPENDS platform/handset/tests/armv7_sample.s
  VERBATIM)
add_custom_target(armv7_sample ALL DEPENDS "${armv7_sample}")
add_test(NAME handset_armv5te_check_refuses_armv7
         COMMAND "${check_armv5te}" "${CMAKE_OBJDUMP}" "${armv7_sample}")
set_tests_properties(handset_armv5te_check_refuses_armv7 PROPERTIES
                     PASS_REGULAR_EXPRESSION "later architecture:.*movw.*later architecture:.*movt")
