#!/usr/bin/env bash
# The main job: builds the programs (installing missing packages first) and runs a headless
# factory test of each on the emulated default handset (320x320, no keypad driver name), pressing
# every key. Writes the logs, reports, registries and screenshots to a folder and prints a
# one-screen summary. Says one line per stage as it goes; the package manager's and the build's
# output go to OUTPUT_FOLDER/build.log.
#
#   scripts/demo.sh [OUTPUT_FOLDER]      (default: demo-output)
#
# It installs and builds only what it runs: the two programs and the report reader (in build/;
# a build/ configured before, for example by scripts/build.sh, is kept as it is).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/demo-output}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
log="$out/build.log"
: >"$log"
failed() {
  echo "failed: $1 (the end of $log:)" >&2
  tail -n 30 "$log" >&2
  exit 1
}

VANTOR_INSTALL_LOG="$log" "$root/scripts/install-deps.sh" demo || failed "installing packages"
if [ ! -f "$root/build/CMakeCache.txt" ]; then
  echo "configuring (build/)"
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANTOR_TESTS=OFF -DVANTOR_WINDOW=OFF -DVANTOR_BENCH=OFF >>"$log" 2>&1 || failed "configuring"
fi
# Ninja's "[done/total]" as a moving count on a terminal, the last count otherwise.
jobs=$(nproc 2>/dev/null || echo 2)
progress=""
while IFS= read -r line; do
  echo "$line" >>"$log"
  if [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
    progress="building: ${BASH_REMATCH[1]} of ${BASH_REMATCH[2]} steps"
    [ -t 1 ] && printf '\r%s' "$progress"
  fi
done < <(cmake --build "$root/build" -j "$jobs" --target vantor vantor1 report_fields 2>&1; echo "exit $?")
[ -t 1 ] && [ -n "$progress" ] && printf '\n'
[ -t 1 ] || [ -z "$progress" ] || echo "$progress"
[ "$(tail -n 1 "$log")" = "exit 0" ] || failed "building"
[ -n "$progress" ] || echo "building: up to date"
bin="$root/build/bin"

# The value of a DWORD in a .reg file: reg_dword FILE KEY NAME
reg_dword() {
  local hex
  hex=$(tr -d '\r' <"$1" | KEY="[$2]" NAME="\"$3\"" awk '
    /^\[/ { inkey = (tolower($0) == tolower(ENVIRON["KEY"])) }
    inkey && index($0, ENVIRON["NAME"] "=dword:") == 1 { split($0, a, ":"); print a[2] }' | tail -n 1)
  if [ -n "$hex" ]; then printf '%d' "0x$hex"; else printf 'absent'; fi
}
# A top-level field of a report, on one line: json_field FILE NAME
json_field() { "$bin/report_fields" "$1" field "$2"; }

lcd='HKEY_LOCAL_MACHINE\System\State\Corvane\LCDTest'
plw='HKEY_LOCAL_MACHINE\System\State\Corvane\Plenwick'
phone='HKEY_LOCAL_MACHINE\System\State\Corvane\Phone'

# ---- Vantor: layout-aware test, full layout, harness window present ----
echo "running vantor (headless, every key of the full layout)"
rm -f "$out/vantor-registry.reg"
set +e
(cd "$out" && "$bin/vantor" --headless --keys "$root/scripts/keys/vantor-full-pass.keys" \
  --registry "$out/vantor-registry.reg" --foreign-window PLW_APP:Plenwick \
  --log "$out/vantor.log" --report "$out/vantor-report.json" --screenshot "$out/vantor-end.png" \
  test)
vantor_status=$?
set -e
country=$(grep -a -o 'Country ID = [^ ]* Screen\[[0-9/]*\]' "$out/vantor.log" | head -n 1 || true)
counted=$(grep -a -o 'btnCount\[[0-9]*\]' "$out/vantor.log" | grep -o '[0-9]*' | head -n 1 || true)
if grep -a -q 'All Button Pressed!! Pass!!' "$out/vantor.log"; then vantor_pass=PASS; else vantor_pass="NOT PASSED"; fi

# ---- Vantor1: line test, loopback requested by the harness ----
echo "running vantor1 (headless, every key of the keypad)"
rm -f "$out/vantor1-registry.reg"
set +e
(cd "$out" && "$bin/vantor1" --headless --keys "$root/scripts/keys/vantor1-full-pass.keys" \
  --registry "$out/vantor1-registry.reg" --profile "$root/profiles/loopback-requested.reg" \
  --log "$out/vantor1.log" --report "$out/vantor1-report.json" \
  --screenshot "$out/vantor1-end.png")
vantor1_status=$?
set -e
# Vantor1 writes no debug output: its log is listed only if that ever changes.
vantor1_log="debug log:     none (Vantor1 writes no debug output)"
[ -s "$out/vantor1.log" ] && vantor1_log="debug log:     vantor1.log"

cat <<SUMMARY

Vantor keyboard tests: headless demonstration on the emulated handset
Output folder: $out

Vantor (layout-aware test)
  device:        default handset, 320x320, no keypad driver name, harness window PLW_APP
  layout:        ${country:-?}  -> full layout
  keys counted:  ${counted:-0} of 52
  result:        $vantor_pass (exit status $vantor_status), time to pass $(json_field "$out/vantor-report.json" time_to_pass_ms) ms
  missing keys:  $(json_field "$out/vantor-report.json" missing)
  harness flags: LCDTest "Vantor" = $(reg_dword "$out/vantor-registry.reg" "$lcd" Vantor), Plenwick "SimpleTest" = $(reg_dword "$out/vantor-registry.reg" "$plw" SimpleTest)
  foreground:    $(json_field "$out/vantor-report.json" foreground)
  files:         vantor.log, vantor-report.json, vantor-registry.reg,
                 vantor-before.png, vantor-after.png, vantor-end.png
SUMMARY
cat <<SUMMARY

Vantor1 (line test)
  device:        default handset, 320x320, FactorySimpleTest 1 (loopback requested)
  result:        $([ "$(json_field "$out/vantor1-report.json" passed)" = true ] && echo PASS || echo "NOT PASSED") (exit status $vantor1_status), time to pass $(json_field "$out/vantor1-report.json" time_to_pass_ms) ms
  harness flags: LCDTest "Vantor" = $(reg_dword "$out/vantor1-registry.reg" "$lcd" Vantor), Plenwick "SimpleTest" = $(reg_dword "$out/vantor1-registry.reg" "$plw" SimpleTest), FactorySimpleTest = $(reg_dword "$out/vantor1-registry.reg" "$phone" FactorySimpleTest)
  started:       $(json_field "$out/vantor1-report.json" processes_started)
  $vantor1_log
  files:         vantor1-report.json, vantor1-registry.reg,
                 vantor1-before.png, vantor1-after.png, vantor1-end.png
SUMMARY
[ "$vantor_status" = 0 ] && [ "$vantor1_status" = 0 ]
