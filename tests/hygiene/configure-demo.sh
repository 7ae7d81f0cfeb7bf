#!/usr/bin/env bash
# The demo's configure (no tests, no window, no benchmarks) must stand on its own: a test target
# registered outside its VANTOR_TESTS block breaks it while every full build still passes.
# Usage: configure-demo.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
src=$1 scratch=$2
rm -rf "$scratch"
if ! out=$(cmake -S "$src" -B "$scratch" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTOR_TESTS=OFF -DVANTOR_WINDOW=OFF -DVANTOR_BENCH=OFF 2>&1); then
  echo "$out" >&2
  echo "the demo's configure (scripts/demo.sh) fails" >&2
  exit 1
fi
rm -rf "$scratch"
