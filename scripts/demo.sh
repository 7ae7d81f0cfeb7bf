#!/usr/bin/env bash
# The main job: builds the programs (installing missing packages first) and runs a headless
# factory test of each on the emulated default handset (320x320, no keypad driver name), pressing
# every key. Writes the logs, reports, registries and screenshots to a folder and prints a
# one-screen summary.
#
#   scripts/demo.sh [OUTPUT_FOLDER]      (default: demo-output)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/demo-output}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

"$root/scripts/build.sh" >"$out/build.log" 2>&1 || { cat "$out/build.log"; exit 1; }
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
vantor1_status=skipped
if [ -x "$bin/vantor1" ]; then
  rm -f "$out/vantor1-registry.reg"
  set +e
  (cd "$out" && "$bin/vantor1" --headless --keys "$root/scripts/keys/vantor1-full-pass.keys" \
    --registry "$out/vantor1-registry.reg" --profile "$root/profiles/loopback-requested.reg" \
    --log "$out/vantor1.log" --report "$out/vantor1-report.json" \
    --screenshot "$out/vantor1-end.png")
  vantor1_status=$?
  set -e
fi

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
if [ "$vantor1_status" != skipped ]; then
  cat <<SUMMARY

Vantor1 (line test)
  device:        default handset, 320x320, FactorySimpleTest 1 (loopback requested)
  result:        $(grep -q '"answer": *"ok"' "$out/vantor1-report.json" && echo PASS || echo "NOT PASSED") (exit status $vantor1_status), time to pass $(json_field "$out/vantor1-report.json" time_to_pass_ms) ms
  harness flags: LCDTest "Vantor" = $(reg_dword "$out/vantor1-registry.reg" "$lcd" Vantor), Plenwick "SimpleTest" = $(reg_dword "$out/vantor1-registry.reg" "$plw" SimpleTest), FactorySimpleTest = $(reg_dword "$out/vantor1-registry.reg" "$phone" FactorySimpleTest)
  started:       $(json_field "$out/vantor1-report.json" processes_started)
  files:         vantor1.log, vantor1-report.json, vantor1-registry.reg,
                 vantor1-before.png, vantor1-after.png, vantor1-end.png
SUMMARY
fi
[ "$vantor_status" = 0 ] && { [ "$vantor1_status" = skipped ] || [ "$vantor1_status" = 0 ]; }
