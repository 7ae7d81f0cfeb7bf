#!/usr/bin/env bash
# The desktop runner's stops, under Wine, with the emulator's meaning:
#   - ctrl-c (SIGINT to the program's process, which Wine hands to the console handler as
#     CTRL_C_EVENT) stops the run: status 3 whatever the expect lines say, every output written
#     as a stopped run's, no .tmp file left;
#   - standard output or error refusing what is written (closed, or a full disk) makes it 2.
# A closed console (CTRL_CLOSE_EVENT) takes the same path but cannot be delivered here: the
# programs run without a console window under Wine.
#   stops.sh WINE_DIR BIN_DIR
set -euo pipefail
wine_dir=$1
bin_dir=$2
: "${REPORT_FIELDS:?report_fields: set by the test (platform/win32/CMakeLists.txt)}"
export WINEPREFIX="$wine_dir/prefix" WINEDEBUG=-all DISPLAY=":$(tr -d '\n' <"$wine_dir/display")"
work=$(mktemp -d "$wine_dir/stops.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
check() {
  if eval "$2"; then echo "PASS  $1"; else
    echo "FAIL  $1"
    failed=1
  fi
}
exe="$bin_dir/vantor.exe"
harness=(--foreign-window PLW_APP:Plenwick test)

# ctrl-c while the program waits for keys, with an expect line that does not hold.
printf 'press Q\nwait 400\npress W\nexpect passed\n' >"$work/stop.keys"
wine "$exe" --keys "$work/stop.keys" --until-ms 60000 --log "$work/run.log" \
  --report "$work/run.json" --junit "$work/run.xml" --summary "${harness[@]}" \
  </dev/null >"$work/stop.out" 2>"$work/stop.err" &
pid=$!
timeout 30 xdotool search --sync --onlyvisible --name '^Vantor$' >/dev/null || true
sleep 2  # the two keys
kill -INT "$pid"
status=0
wait "$pid" || status=$?
check "ctrl-c: status 3" '[ "$status" -eq 3 ]'
check "ctrl-c: the log written" 'grep -q "OnKeyUp" "$work/run.log"'
check "ctrl-c: the report says stopped" \
  'grep -q "\"stopped\": true" "$work/run.json" && "$REPORT_FIELDS" "$work/run.json" counts >/dev/null'
check "ctrl-c: the JUnit file written" 'grep -q "<testcase name=\"line 4: expect passed\"" "$work/run.xml"'
check "ctrl-c: the summary printed" 'grep -q "exit: *stopped" "$work/stop.out"'
check "ctrl-c: no .tmp left" '[ -z "$(find "$work" -name "*.tmp")" ]'
check "ctrl-c: nothing said" '[ ! -s "$work/stop.err" ]'

# Standard output or error refusing what is written.
printf 'wait 100\n' >"$work/short.keys"
short=(--keys "$work/short.keys" --until-ms 100)
status=0
wine "$exe" "${short[@]}" --log "$work/short.log" --summary "${harness[@]}" </dev/null >&- \
  2>"$work/err" || status=$?
check "closed standard output: status 2" \
  '[ "$status" -eq 2 ] && grep -q "cannot write to standard output" "$work/err"'
status=0
wine "$exe" "${short[@]}" --log "$work/short.log" --summary "${harness[@]}" </dev/null >/dev/full \
  2>"$work/err" || status=$?
check "full standard output: status 2" \
  '[ "$status" -eq 2 ] && grep -q "cannot write to standard output" "$work/err"'
# The debug output goes to standard error without --log.
status=0
wine "$exe" "${short[@]}" "${harness[@]}" </dev/null >/dev/null 2>"$work/err" || status=$?
check "standard error writable: the stop's status 3" '[ "$status" -eq 3 ] && [ -s "$work/err" ]'
status=0
wine "$exe" "${short[@]}" "${harness[@]}" </dev/null >/dev/null 2>&- || status=$?
check "closed standard error: status 2" '[ "$status" -eq 2 ]'
status=0
wine "$exe" "${short[@]}" "${harness[@]}" </dev/null >/dev/null 2>/dev/full || status=$?
check "full standard error: status 2" '[ "$status" -eq 2 ]'
exit "$failed"
