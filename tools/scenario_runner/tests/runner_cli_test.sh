#!/usr/bin/env bash
# scripts/run-scenarios.sh as a user meets it: any file name, a byte-order mark, quoted options,
# --help among the options, a hanging program, a stop, a missing folder, unwritable --junit files.
#   runner_cli_test.sh RUN_SCENARIOS BIN   (BIN: the programs and scenario_runner)
set -uo pipefail
front="$1"
bin="$(cd "$2" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# Well-formed XML for a strict parser (expat), with this many suites.
check_xml() {
  python3 -c 'import sys, xml.etree.ElementTree as E
r = E.parse(sys.argv[1]).getroot()
assert r.tag == "testsuites" and len(r) == int(sys.argv[2]), (r.tag, len(r))' "$1" "$2" ||
    fail "$1 is not well-formed JUnit with $2 suites"
}

# Odd names, a byte-order mark, quoted options and --help (no test ran: a failure).
odd="$work/odd"
mkdir "$odd"
for name in 'a&b' 'a|b' $'new\nline' 'back\slash' $'ctl\x01' $'bad\xff' 'q"<x>'\'; do
  printf 'wait 10\nexpect exit 0\n' >"$odd/$name.keys"
done
printf '# options: --screen "240x400"\nwait 10\nexpect exit 0\n' >"$odd/quoted.keys"
printf '\xEF\xBB\xBF# options: --help\nexpect exit 0\n' >"$odd/bom-help.keys"
printf '# options: --help\nexpect exit 0\n' >"$odd/help.keys"
out="$("$front" --bin "$bin" --junit "$work/odd.xml" "$odd")"
status=$?
[ "$status" = 1 ] || fail "odd names: exit $status, not 1"
[ "$(tail -n 1 <<<"$out")" = "8 passed, 2 failed" ] || fail "odd names: $out"
grep -q '^FAIL  .*/help.keys: exit 0: no test ran' <<<"$out" || fail "--help passed: $out"
grep -q '^FAIL  .*/bom-help.keys: exit 0: no test ran' <<<"$out" || fail "BOM header ignored: $out"
grep -q '^PASS  .*/new\\x0Aline.keys$' <<<"$out" || fail "newline in a name: $out"
check_xml "$work/odd.xml" 10

# A hanging program times out; a stopped runner ends its children.
fake="$work/fake"
mkdir "$fake"
ln -s "$bin/scenario_runner" "$fake/scenario_runner"
printf '#!/bin/sh\nsleep 30 &\necho $! >>"$SLEEPERS"\nwait\n' >"$fake/vantor"
chmod +x "$fake/vantor"
mkdir "$work/hang"
printf 'wait 1\n' >"$work/hang/hang.keys"
export SLEEPERS="$work/sleepers"
out="$("$front" --bin "$fake" --timeout 1 --junit "$work/hang.xml" "$work/hang")"
status=$?
[ "$status" = 1 ] || fail "timeout: exit $status"
grep -q '^FAIL  .*hang.keys: timed out after 1 s$' <<<"$out" || fail "timeout: $out"
grep -q 'type="timed out"' "$work/hang.xml" || fail "timeout not in the JUnit file"
check_xml "$work/hang.xml" 1

: >"$SLEEPERS"
"$front" --bin "$fake" "$work/hang" >/dev/null 2>&1 &
runner=$!
for _ in $(seq 100); do [ -s "$SLEEPERS" ] && break; sleep 0.05; done
kill -TERM "$runner"
wait "$runner"
status=$?
[ "$status" = 143 ] || fail "stopped runner: exit $status, not 143"
# Alive: there and not a zombie waiting for its new parent to collect it.
alive() { [ -n "$(ps -o stat= -p "$1" 2>/dev/null | grep -v Z)" ]; }
while read -r pid; do
  for _ in $(seq 20); do alive "$pid" || break; sleep 0.05; done
  alive "$pid" && fail "a scenario's process $pid outlived the stopped runner"
done <"$SLEEPERS"

# Missing folders and unwritable --junit files are refused before any scenario runs.
"$front" --bin "$fake" "$work/hang" "$work/nowhere" >"$work/out" 2>&1
status=$?
[ "$status" = 2 ] && grep -q "no such folder: $work/nowhere" "$work/out" ||
  fail "missing folder: exit $status: $(cat "$work/out")"
echo kept >"$work/ro.xml"
chmod 444 "$work/ro.xml"
for target in "$work/ro.xml" "$work/nowhere/x.xml" "$work"; do
  "$front" --bin "$fake" --junit "$target" "$work/hang" >"$work/out" 2>&1
  status=$?
  [ "$status" = 2 ] && ! grep -q passed "$work/out" || fail "--junit $target: exit $status"
done
[ "$(cat "$work/ro.xml")" = kept ] || fail "a read-only --junit file was written"

# A symbolic link is followed: its target is replaced, the link stays.
ln -s ro-target.xml "$work/link.xml"
"$front" --bin "$bin" --junit "$work/link.xml" "$odd/a&b.keys" >/dev/null
[ -L "$work/link.xml" ] && check_xml "$work/ro-target.xml" 1
[ -e "$work/ro-target.xml.tmp" ] && fail "a temporary file was left"

[ "$failures" = 0 ] && echo "all runner checks passed"
[ "$failures" = 0 ]
