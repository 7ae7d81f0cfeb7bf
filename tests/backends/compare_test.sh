#!/usr/bin/env bash
# compare.sh on small summaries: known differences are checked, not skipped. A marker that no
# longer marks a difference fails as stale; a difference nobody marked fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/compare-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

printf 'status 0\n-- log\n[T] UP 0x80\n-- writes\n"name": "Vantor", "value": 1\n' >"$work/expected"
printf 'status 0\n-- log\n[T] UP 0x90\n-- writes\n"name": "Vantor", "value": 1\n' >"$work/differs"
cp "$work/expected" "$work/same"

failures=0
# case: summary | known differences | expected exit status | text the output must hold
while IFS='|' read -r summary known want text; do
  status=0
  output=$("$here/compare.sh" case "$work/expected" "$work/$summary" "$known" 2>&1) || status=$?
  if [ "$status" != "$want" ] || [[ "$output" != *"$text"* ]]; then
    echo "FAIL: $summary with '$known': exit $status (expected $want), output:" >&2
    echo "$output" >&2
    failures=$((failures + 1))
  fi
done <<'CASES'
same|-|0|PASS
differs|-|1|+[T] UP 0x90
differs|log = reason|0|PASS
differs|log s/0x90$/0x80/ = reason|0|PASS
differs|writes = reason|1|stale marker: writes: the section now matches
same|log = reason|1|stale marker: log: the section now matches
same|log s/0x90$/0x80/ = reason|1|stale marker: log s/0x90$/0x80/: the rewrite changes nothing
differs|log s/0x90$/0x80/ = reason; log = reason|1|stale marker: log: the section now matches
differs|counts = reason|1|stale marker: counts: no such section
CASES

[ "$failures" -eq 0 ] && echo "compare.sh: every case as expected"
[ "$failures" -eq 0 ]
