#!/usr/bin/env bash
# Builds the handset executables into build-handset/ with the ARM toolchain
# (cmake/handset-armv5te.cmake): build-handset/bin/vantor.exe and vantor1.exe, each with its
# symbol map (<program>.symbols.json). Check them with
#   (cd build-handset && ctest --output-on-failure)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh handset
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-handset -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/handset-armv5te.cmake" >/dev/null
cmake --build build-handset -j "$jobs"
