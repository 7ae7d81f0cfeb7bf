#!/usr/bin/env bash
# Installs the Debian packages a job needs, when any is missing. Run as root on a fresh machine;
# as another user it only reports what is missing.
#
#   scripts/install-deps.sh [JOB...]      (default: every job)
#
# Jobs:
#   demo      build the two programs and run them headless (scripts/demo.sh)
#   window    the programs in a window (SDL2)
#   tests     the normal and sanitizer builds with every test (scripts/test.sh, first stages)
#   desktop   the Windows executables and their tests under Wine (scripts/build-win32.sh)
#   measure   benchmarks and scripts/measure-key-cost.sh
#   handset   the handset executables (scripts/build-handset.sh)
#
# VANTOR_INSTALL_LOG=FILE sends the package manager's output to FILE; this script itself prints
# one line ("installing N packages: ...") when it installs anything.
set -euo pipefail

# Each package is listed once; a job names the groups it needs.
build=(build-essential cmake ninja-build pkg-config)
programs=(libfreetype-dev libpng-dev fonts-dejavu-core nlohmann-json3-dev libtinyxml2-dev
  binutils-mingw-w64-x86-64 # windres compiles the programs' resource scripts
  libunicorn-dev)           # the emulated ARM CPU that runs handset executables (build/bin/handset)
window=(libsdl2-dev)
display=(xvfb xdotool) # a virtual display and keys for the window tests and the Wine stage
tests=(libgtest-dev libgmock-dev clang libclang-rt-dev)
benchmarks=(libbenchmark-dev)
desktop=(g++-mingw-w64-x86-64-posix googletest wine wine64)
measure=(valgrind time)
arm=(gcc-arm-none-eabi libnewlib-arm-none-eabi) # the ARM compiler: the CPU's test programs, the handset files
handset=(libstdc++-arm-none-eabi-newlib)        # the handset executables (scripts/build-handset.sh)

jobs=("$@")
[ ${#jobs[@]} -gt 0 ] || jobs=(demo window tests desktop measure handset)
packages=()
for job in "${jobs[@]}"; do
  case "$job" in
    demo) packages+=("${build[@]}" "${programs[@]}") ;;
    window) packages+=("${build[@]}" "${programs[@]}" "${window[@]}") ;;
    # The normal build is the whole build: the window front end and the benchmarks too.
    tests) packages+=("${build[@]}" "${programs[@]}" "${window[@]}" "${display[@]}" "${tests[@]}"
      "${benchmarks[@]}" "${arm[@]}") ;;
    desktop) packages+=("${build[@]}" "${programs[@]}" "${display[@]}" "${desktop[@]}") ;;
    measure) packages+=("${build[@]}" "${programs[@]}" "${window[@]}" "${tests[@]}"
      "${benchmarks[@]}" "${arm[@]}" "${measure[@]}") ;;
    handset) packages+=("${build[@]}" "${programs[@]}" "${arm[@]}" "${handset[@]}") ;;
    *)
      echo "install-deps.sh: unknown job '$job' (demo, window, tests, desktop, measure, handset)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (run this script as root to install them)" >&2
  exit 1
fi

echo "installing ${#missing[@]} packages: ${missing[*]}"
log=${VANTOR_INSTALL_LOG:-/dev/stdout}
export DEBIAN_FRONTEND=noninteractive
{
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
} >>"$log" 2>&1
