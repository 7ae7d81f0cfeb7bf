#!/usr/bin/env bash
# Each desktop run works on a registry of its own: in one Wine prefix, the German keypad
# profile's run followed by a run without a profile (the compact screen's) matches the
# emulator's, twice over; afterwards the desktop's registry holds none of the programs' keys and
# no run's private keys.
#   private_registry.sh WINE_DIR BIN_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../../.." && pwd)
wine_dir=$1
bin_dir=$2
for round in 1 2; do
  echo "round $round"
  "$source_dir/tests/backends/run.sh" wine "$bin_dir" "$wine_dir" vantor-german vantor-compact
done
# reg.exe prints what it finds; nothing of ours may be left.
left=$("$here/wine-run.sh" "$wine_dir" reg query 'HKEY_LOCAL_MACHINE\System\State\Corvane' 2>&1 || true)
if grep -qi 'Corvane' <<<"$left"; then
  echo "the desktop's registry kept the programs' keys:"
  echo "$left"
  exit 1
fi
left=$("$here/wine-run.sh" "$wine_dir" reg query 'HKEY_CURRENT_USER\Software' 2>&1 || true)
if grep -qi 'Vantor run' <<<"$left"; then
  echo "a run's private registry was left behind:"
  echo "$left"
  exit 1
fi
echo "the desktop's registry is as it was"
