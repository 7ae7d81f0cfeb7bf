# The handset executables: ARMv5TE in ARM mode with interworking, so that they run on every ARM
# handset of the target range, with the handset's ABI (2-byte wchar_t, 4-byte enums) and no C++
# runtime beyond our own (platform/handset/runtime.cpp), e.g.
#   cmake -S . -B build-handset -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/handset-armv5te.cmake
# See scripts/build-handset.sh.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VANTOR_HANDSET ON)

set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
set(CMAKE_OBJDUMP arm-none-eabi-objdump)
# No C library to link a test program against: the compiler checks build a static library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(VANTOR_HANDSET_FLAGS
    "-march=armv5te -marm -mthumb-interwork -fshort-wchar -fno-short-enums -ffreestanding -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${VANTOR_HANDSET_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT
    "${VANTOR_HANDSET_FLAGS} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_ASM_FLAGS_INIT "-march=armv5te -marm -mthumb-interwork")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
