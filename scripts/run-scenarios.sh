#!/usr/bin/env bash
# Runs scenario files: every *.keys file under the folders given (default: scenarios/), in
# parallel on all cores, each with the program and options its first comment lines name. Prints
# one line per scenario and a closing line "N passed, N failed"; exits 1 when one failed, 2 on a
# bad option, a missing folder or an unwritable --junit file.
#
#   scripts/run-scenarios.sh [--junit FILE] [--bin DIR] [--timeout SECONDS] [DIR...]
#
# The work is done by the scenario runner (tools/scenario_runner, built as
# build/bin/scenario_runner); --help prints its rules.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/bin"
args=("$@")
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
  [ "${args[i]}" = --bin ] && bin="${args[i + 1]}"
done
# The runner beside the programs, else the project's own build.
runner="$bin/scenario_runner"
[ -x "$runner" ] || runner="$root/build/bin/scenario_runner"
if [ ! -x "$runner" ]; then
  echo "run-scenarios: the scenario runner is not built (ninja -C build scenario_runner)" >&2
  exit 2
fi
exec "$runner" --root "$root" "$@"
