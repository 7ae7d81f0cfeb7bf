#!/usr/bin/env bash
# Runs the scenarios of scenarios.txt on one backend and compares each with expected/NAME.txt.
#   run.sh emu BIN_DIR [NAME...]             the emulator (build/bin/vantor, vantor1)
#   run.sh wine BIN_DIR WINE_DIR [NAME...]   the Windows executables in a Wine session
#   run.sh handset BIN_DIR EXE_DIR [NAME...] the handset executables (EXE_DIR/vantor.exe, ...)
#                                            on the emulated CPU (BIN_DIR/handset); exits 77
#                                            (skipped) when EXE_DIR has none
#   run.sh update BIN_DIR [NAME...]          writes expected/NAME.txt from the emulator's runs
# Prints a line per scenario; exits 1 when one differs (the difference is shown) or a known
# difference no longer differs (compare.sh). The report is read by report_fields, beside the
# emulator's programs or in the Windows build's host/ (REPORT_FIELDS names another).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
mode=$1
bin_dir=$(cd "$2" && pwd)
shift 2
wine_dir=
exe_dir=
if [ "$mode" = wine ]; then
  wine_dir=$(cd "$1" && pwd)
  shift
elif [ "$mode" = handset ]; then
  exe_dir=$1
  shift
  if [ ! -f "$exe_dir/vantor.exe" ] || [ ! -f "$exe_dir/vantor1.exe" ]; then
    echo "SKIP   no handset executables in $exe_dir (build them with scripts/build-handset.sh)"
    exit 77
  fi
  exe_dir=$(cd "$exe_dir" && pwd)
fi
case "$mode" in emu | wine | handset | update) ;; *)
  echo "usage: $0 emu|update BIN_DIR [NAME...] | $0 wine BIN_DIR WINE_DIR [NAME...] |" \
    "$0 handset BIN_DIR EXE_DIR [NAME...]" >&2
  exit 2
  ;;
esac
# The report reader: beside the emulator's programs; the Windows build has it for the host.
if [ "$mode" = wine ]; then
  report_fields=${REPORT_FIELDS:-$bin_dir/../host/report_fields}
else
  report_fields=${REPORT_FIELDS:-$bin_dir/report_fields}
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/backends-$mode.XXXXXX")
trap 'rm -rf "$work"' EXIT

source "$source_dir/tests/support/read_table.sh"

# The run's summary: status, masked log, registry writes, counted keys and the verdict (the
# report read by report_fields, with the JSON library), then the whole report, the --summary
# text and the JUnit file with their ticks, times, time stamp and host name masked: the record
# each backend fills, compared field by field, and what the run layer makes of it.
summarise() {
  local dir=$1 status=$2
  echo "status $status"
  echo "-- log"
  if [ -f "$dir/run.log" ]; then tr -d '\r' <"$dir/run.log" | sed -E 's/^\[[0-9]+\]/[T]/'; fi
  echo "-- writes"
  if [ -f "$dir/run.json" ]; then "$report_fields" "$dir/run.json" writes; fi
  echo "-- counts"
  if [ -f "$dir/run.json" ]; then
    # A handset executable's report lacks the per-key fields when its state cannot be read
    # (README); said as a line, which then differs.
    if [ "$mode" = handset ] && ! "$report_fields" "$dir/run.json" field keys >/dev/null 2>&1; then
      echo "(no per-key fields in the report)"
    else
      "$report_fields" "$dir/run.json" counts
    fi
  fi
  echo "-- report"
  if [ -f "$dir/run.json" ]; then
    sed -E 's/"(tick|end_tick|first_tick|last_tick|time_to_pass_ms)": [0-9]+/"\1": T/g' \
      "$dir/run.json"
  fi
  echo "-- summary"
  if [ -f "$dir/stdout" ]; then sed -E 's/^(  time to pass: +)[0-9]+ ms$/\1T ms/' "$dir/stdout"; fi
  echo "-- junit"
  if [ -f "$dir/run.xml" ]; then
    sed -E 's/ (timestamp|hostname|time)="[^"]*"/ \1="T"/g
      s/(name="time_to_pass_ms" value=)"[0-9]+"/\1"T"/' "$dir/run.xml" | sed "s#$here/keys/#keys/#g"
  fi
}

failed=0
count=0
while IFS='|' read -r name program options known known_handset; do
  known_handset=${known_handset:--}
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
    --report "$dir/run.json" --summary --junit "$dir/run.xml")
  status=0
  if [ "$mode" = wine ]; then
    "$source_dir/platform/win32/tests/wine-run.sh" "$wine_dir" "$bin_dir/$program.exe" \
      "${run_args[@]}" "${args[@]}" >"$dir/stdout" 2>"$dir/out" || status=$?
  elif [ "$mode" = handset ]; then
    (cd "$dir" && "$bin_dir/handset" --exe "$exe_dir/$program.exe" --headless "${run_args[@]}" \
      "${args[@]}") >"$dir/stdout" 2>"$dir/out" || status=$?
  else
    (cd "$dir" && "$bin_dir/$program" --headless "${run_args[@]}" "${args[@]}") \
      >"$dir/stdout" 2>"$dir/out" || status=$?
  fi
  summarise "$dir" "$status" >"$dir/summary.txt"
  expected="$here/expected/$name.txt"
  if [ "$mode" = update ]; then
    cp "$dir/summary.txt" "$expected"
    echo "UPDATED $name"
    continue
  fi
  # The known differences are the Wine side's and the handset executables' (scenarios.txt);
  # compare.sh fails on a stale one.
  if [ "$mode" = handset ]; then
    known=${known_handset:--}
    [ -n "$known" ] || known=-
  elif [ "$mode" != wine ]; then
    known=-
  fi
  if [ ! -f "$expected" ]; then
    echo "FAIL   $name: no $expected (run.sh update)"
    failed=$((failed + 1))
  elif ! "$here/compare.sh" "$name" "$expected" "$dir/summary.txt" "$known"; then
    sed 's/^/    | /' "$dir/out" | head -20
    failed=$((failed + 1))
  fi
done < <(read_table "$here/scenarios.txt" "$@")
if [ "$count" -eq 0 ]; then
  echo "no scenario named $*" >&2
  exit 2
fi
[ "$mode" = update ] && exit 0
echo "$((count - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
