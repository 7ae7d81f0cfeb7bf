#!/usr/bin/env bash
# Configures and builds the normal build in build/: the programs, the window front end, every
# test and the benchmarks (installing missing packages first). The configure prints what it
# builds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh tests
jobs=$(nproc 2>/dev/null || echo 2)
# The options named, so that a build/ the demo configured (programs only) becomes the whole one.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_TESTS=ON \
  -DVANTOR_WINDOW=ON -DVANTOR_BENCH=ON | sed -n '/What this build makes/,/^-- *$/p'
cmake --build build -j "$jobs"
