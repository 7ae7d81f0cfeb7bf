#!/usr/bin/env bash
# One scenario file on a handset executable, run by the emulated handset:
#   handset_scenario.sh BIN_DIR HANDSET_DIR FILE.keys
# Exits 77 (skipped, and shown so by ctest) when the handset executables have not been built
# (scripts/build-handset.sh; scripts/test.sh builds them first).
set -euo pipefail
bin=$1 handset=$2 file=$3
if [ ! -f "$handset/vantor.exe" ] || [ ! -f "$handset/vantor1.exe" ]; then
  echo "no handset executables in $handset (scripts/build-handset.sh)"
  exit 77
fi
exec "$(dirname "$0")/../scripts/run-scenarios.sh" --bin "$bin" --handset "$handset" "$file"
