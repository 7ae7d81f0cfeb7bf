#!/usr/bin/env bash
# Runs the output-safety cases of cases.txt against one runner.
#   run.sh emu BIN_DIR [NAME...]             the emulator's build/bin/vantor1
#   run.sh wine BIN_DIR WINE_DIR [NAME...]   the desktop's vantor1.exe in a Wine session
# Prints a line per case; exits 1 when one fails (what differed is shown).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
mode=$1
bin_dir=$(cd "$2" && pwd)
shift 2
wine_dir=
case "$mode" in
  emu) ;;
  wine)
    wine_dir=$(cd "$1" && pwd)
    shift
    ;;
  *)
    echo "usage: $0 emu BIN_DIR [NAME...] | $0 wine BIN_DIR WINE_DIR [NAME...]" >&2
    exit 2
    ;;
esac
work=$(mktemp -d "${TMPDIR:-/tmp}/output-safety-$mode.XXXXXX")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

# RUN starts the runner; "hold FILE SECONDS" keeps a registry file locked as a run of that
# runner does (the emulator's run is on a virtual clock, so a lock of the same kind stands in).
if [ "$mode" = wine ]; then
  RUN="$source_dir/platform/win32/tests/wine-run.sh $wine_dir $bin_dir/vantor1.exe"
  hold() { $RUN --registry "$1" --until-ms "$(($2 * 1000))"; }
else
  RUN="$bin_dir/vantor1 --headless"
  hold() { flock "$1" sleep "$2"; }
fi

source "$source_dir/tests/support/read_table.sh"

failed=0
count=0
while IFS='|' read -r name setup options status fragment check known; do
  count=$((count + 1))
  dir="$work/$name"
  mkdir -p "$dir"
  problems=()
  # The setup runs in this shell, so that a run it starts in the background is waited for.
  cd "$dir"
  if [ "$setup" != - ] && ! eval "$setup" >"$work/$name.setup" 2>&1; then
    problems+=("setup failed: $(cat "$work/$name.setup")")
  fi
  read -r -a args <<<"$options"
  got=0
  $RUN "${args[@]}" >"$work/$name.out" 2>&1 || got=$?
  wait
  cd "$work"
  [ "$got" = "$status" ] || problems+=("exit status $got, expected $status")
  if [ "$fragment" != - ] && ! grep -qF -- "$fragment" "$work/$name.out"; then
    problems+=("the output lacks \"$fragment\"")
  fi
  if [ "$check" != - ] && ! (cd "$dir" && bash -c "$check") >/dev/null 2>&1; then
    problems+=("the files afterwards: not $check")
  fi
  if [ "$mode" = wine ] && [ "$known" != - ]; then
    if [ ${#problems[@]} -gt 0 ]; then
      echo "KNOWN  $name: $known"
      continue
    fi
    problems=("marked as a known difference on Wine, but it holds: remove the marker")
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    echo "PASS   $name"
  else
    echo "FAIL   $name"
    printf '    %s\n' "${problems[@]}"
    sed 's/^/    | /' "$work/$name.out" | head -10
    failed=$((failed + 1))
  fi
done < <(read_table "$here/cases.txt" "$@")
if [ "$count" -eq 0 ]; then
  echo "no case named $*" >&2
  exit 2
fi
echo "$((count - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
