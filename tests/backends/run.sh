#!/usr/bin/env bash
# Runs the scenarios of scenarios.txt on one backend and compares each with expected/NAME.txt.
#   run.sh emu BIN_DIR [NAME...]             the emulator (build/bin/vantor, vantor1)
#   run.sh wine BIN_DIR WINE_DIR [NAME...]   the Windows executables in a Wine session
#   run.sh update BIN_DIR [NAME...]          writes expected/NAME.txt from the emulator's runs
# Prints a line per scenario; exits 1 when one differs (the difference is shown).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
mode=$1
bin_dir=$(cd "$2" && pwd)
shift 2
wine_dir=
if [ "$mode" = wine ]; then
  wine_dir=$(cd "$1" && pwd)
  shift
fi
case "$mode" in emu | wine | update) ;; *)
  echo "usage: $0 emu|update BIN_DIR [NAME...] | $0 wine BIN_DIR WINE_DIR [NAME...]" >&2
  exit 2
  ;;
esac
work=$(mktemp -d "${TMPDIR:-/tmp}/backends-$mode.XXXXXX")
trap 'rm -rf "$work"' EXIT

trim() { sed -E 's/^ +//; s/ +$//' <<<"$1"; }

# The run's summary: status, masked log, registry writes, counted keys and the verdict.
summarise() {
  local dir=$1 status=$2
  echo "status $status"
  echo "-- log"
  if [ -f "$dir/run.log" ]; then tr -d '\r' <"$dir/run.log" | sed -E 's/^\[[0-9]+\]/[T]/'; fi
  echo "-- writes"
  if [ -f "$dir/run.json" ]; then
    sed -nE '/^  "registry_writes": \[/,/^  \]/ s/^    \{"tick": [0-9]+, (.*)\},?$/\1/p' \
      "$dir/run.json"
  fi
  echo "-- counts"
  if [ -f "$dir/run.json" ]; then
    sed -nE 's/^    \{"label": (".*"), "code": [0-9]+, "rect": \[[^]]*\], "count": ([1-9][0-9]*).*$/\1 \2/p
             s/^    \{"slot": ([0-9]+), "code": [0-9]+, "rect": \[[^]]*\], "pressed": true.*$/slot \1/p
             s/^  "(missing|double_pressed|passed)": (.*),$/\1 \2/p' "$dir/run.json"
  fi
}

# Leaves the named sections ("log", "writes", ...) out of a summary.
without() {
  local file=$1
  shift
  local drop
  drop=$(printf '%s|' "$@")
  awk -v drop="|${drop}" '
    /^status / { if (index(drop, "|status|")) next; print; next }
    /^-- / { section = substr($0, 4); skip = index(drop, "|" section "|") > 0 }
    !skip { print }' "$file"
}

failed=0
count=0
while IFS='|' read -r name program options known; do
  name=$(trim "$name")
  [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  program=$(trim "$program")
  known=$(trim "$known")
  count=$((count + 1))
  dir="$work/$name"
  mkdir -p "$dir"
  # Every run starts from a registry of its own on both backends: only the scenario's profile.
  printf 'Windows Registry Editor Version 5.00\r\n\r\n' >"$dir/profile.reg"
  args=()
  read -r -a words <<<"$options"
  for ((i = 0; i < ${#words[@]}; i++)); do
    if [ "${words[$i]}" = --profile ]; then
      i=$((i + 1))
      tail -n +2 "$source_dir/${words[$i]}" | sed 's/\r$//; s/$/\r/' >>"$dir/profile.reg"
    else
      args+=("${words[$i]}")
    fi
  done
  run_args=(--keys "$here/keys/$name.keys" --profile "$dir/profile.reg" --log "$dir/run.log"
    --report "$dir/run.json")
  status=0
  if [ "$mode" = wine ]; then
    "$source_dir/platform/win32/tests/wine-run.sh" "$wine_dir" "$bin_dir/$program.exe" \
      "${run_args[@]}" "${args[@]}" >"$dir/out" 2>&1 || status=$?
  else
    (cd "$dir" && "$bin_dir/$program" --headless "${run_args[@]}" "${args[@]}") \
      >"$dir/out" 2>&1 || status=$?
  fi
  summarise "$dir" "$status" >"$dir/summary.txt"
  expected="$here/expected/$name.txt"
  if [ "$mode" = update ]; then
    cp "$dir/summary.txt" "$expected"
    echo "UPDATED $name"
    continue
  fi
  # Known differences: "SECTION = reason" leaves the section out; "SECTION s/A/B/ = reason"
  # rewrites this backend's lines with the sed expression instead, so the rest still counts.
  sections=()
  cp "$dir/summary.txt" "$dir/compared.txt"
  if [ "$mode" = wine ] && [ "$known" != - ]; then
    IFS=';' read -r -a differences <<<"$known"
    for d in "${differences[@]}"; do
      what=$(trim "${d%% = *}")
      echo "KNOWN  $name: $what: $(trim "${d#* = }")"
      if [[ "$what" == *" "* ]]; then
        sed -i -E "${what#* }" "$dir/compared.txt"
      else
        sections+=("$what")
      fi
    done
  fi
  if [ ! -f "$expected" ]; then
    echo "FAIL   $name: no $expected (run.sh update)"
    failed=$((failed + 1))
  elif diff -u --label "expected/$name" --label "$mode/$name" \
    <(without "$expected" "${sections[@]}") <(without "$dir/compared.txt" "${sections[@]}") \
    >"$dir/diff"; then
    echo "PASS   $name"
  else
    echo "FAIL   $name"
    cat "$dir/diff"
    sed 's/^/    | /' "$dir/out" | head -20
    failed=$((failed + 1))
  fi
done <"$here/scenarios.txt"
if [ "$count" -eq 0 ]; then
  echo "no scenario named $*" >&2
  exit 2
fi
[ "$mode" = update ] && exit 0
echo "$((count - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
