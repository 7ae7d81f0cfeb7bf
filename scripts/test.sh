#!/usr/bin/env bash
# Builds everything and runs every test, in stages, each printed with its time when it ends:
#   1. the handset executables (ARM PE files, build-handset/) and their checks;
#   2. the normal build (GCC, build/) and its tests: unit, end-to-end (the window ones under
#      Xvfb), conformance, the scenario table, every scenarios/*.keys file (also on the handset
#      executables);
#   3. the sanitizer build (clang with AddressSanitizer + UndefinedBehaviorSanitizer,
#      build-asan/) and the same tests in it, with short libFuzzer runs of every fuzz target;
#   4. the desktop's Windows executables (mingw-w64, build-win32/) and their tests under Wine.
# Roughly, on a 2-core machine with the packages installed, from a fresh clone: a quarter of a
# minute for the first, then 4 + 1, 5 + 2 and 2 + 3 minutes; about 17 in all (tests/README.md
# maps the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
started=$SECONDS

# stage NAME COMMAND...: runs one stage, then prints its time.
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "== $name: done in $((SECONDS - start)) s"
}

# The configure's summary of what a build makes, without the rest of its output.
configure() { cmake "$@" | sed -n '/What this build makes/,/^-- *$/p'; }

stage "packages" scripts/install-deps.sh tests desktop handset

normal_build() {
  configure -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_TESTS=ON \
    -DVANTOR_WINDOW=ON -DVANTOR_BENCH=ON
  cmake --build build -j "$jobs"
}
sanitizer_build() {
  configure -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVANTOR_SANITIZE=ON -DVANTOR_FUZZ=ON \
    -DVANTOR_BENCH=OFF
  cmake --build build-asan -j "$jobs"
}

# First, so that the normal build's tests run them on the emulated handset (handset_e2e_tests,
# backends_handset_*).
stage "handset build (build-handset/)" scripts/build-handset.sh
stage "handset checks (build-handset/)" bash -c 'cd build-handset && ctest --output-on-failure'
stage "normal build (build/)" normal_build
# A test that fails fails the stage, the first time: a retry would hide the faults that show only
# now and then (a window killed as soon as it showed once crashed the program, under load).
stage "normal tests (build/)" bash -c 'cd build && ctest --output-on-failure -j "$1"' _ "$jobs"
stage "sanitizer build (build-asan/)" sanitizer_build
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan-suppressions.txt"
stage "sanitizer tests (build-asan/)" bash -c 'cd build-asan && ctest --output-on-failure -j "$1"' _ "$jobs"
stage "Windows build (build-win32/)" scripts/build-win32.sh
stage "Wine tests (build-win32/)" bash -c 'cd build-win32 && WINEDEBUG=-all ctest --output-on-failure'

echo "== every stage passed in $((SECONDS - started)) s"
