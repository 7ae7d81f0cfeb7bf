#!/usr/bin/env bash
# Compares one backend's summary of a scenario with the expected one, minding the scenario's
# known differences (the last column of scenarios.txt, or "-"):
#   "SECTION = reason"          leaves the section (status, log, writes, counts, report, summary,
#                               junit) out;
#   "SECTION s/A/B/ = reason"   rewrites the backend's lines with the sed expression first, so
#                               that the rest of the section still counts.
# A marker that no longer marks anything fails the comparison ("stale marker"): a section left
# out that now matches, a rewrite that changes nothing. So a difference that is mended is noticed
# and its marker removed, and a marker never hides more than it says.
#   compare.sh NAME EXPECTED SUMMARY KNOWN
# Prints KNOWN lines, then PASS or FAIL with the difference; exits 1 on FAIL.
set -euo pipefail
name=$1 expected=$2 summary=$3 known=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

trim() { sed -E 's/^ +//; s/ +$//' <<<"$1"; }

# The named sections ("status", "log", "writes", ...) of a summary: only SECTION... keeps them,
# without SECTION... leaves them out.
sections() {
  local keep=$1 file=$2
  shift 2
  local names
  names=$(printf '%s|' "$@")
  awk -v names="|${names}" -v keep="$keep" '
    /^status / { if ((index(names, "|status|") > 0) == keep) print; next }
    /^-- / { section = substr($0, 4); chosen = (index(names, "|" section "|") > 0) == keep }
    chosen { print }' "$file"
}

stale=()
left_out=()
cp "$summary" "$work/compared.txt"
if [ "$known" != - ]; then
  IFS=';' read -r -a differences <<<"$known"
  for d in "${differences[@]}"; do
    what=$(trim "${d%% = *}")
    echo "KNOWN  $name: $what: $(trim "${d#* = }")"
    if [[ "$what" == *" "* ]]; then
      cp "$work/compared.txt" "$work/before.txt"
      sed -i -E "${what#* }" "$work/compared.txt"
      cmp -s "$work/before.txt" "$work/compared.txt" && stale+=("$what: the rewrite changes nothing")
    else
      if [ -z "$(sections 1 "$expected" "$what")" ]; then
        stale+=("$what: no such section")
      elif cmp -s <(sections 1 "$expected" "$what") <(sections 1 "$work/compared.txt" "$what"); then
        stale+=("$what: the section now matches")
      fi
      left_out+=("$what")
    fi
  done
fi

status=0
if ! diff -u --label "expected/$name" --label "backend/$name" \
  <(sections 0 "$expected" "${left_out[@]}") <(sections 0 "$work/compared.txt" "${left_out[@]}") \
  >"$work/diff"; then
  status=1
fi
if [ "$status" -eq 0 ] && [ ${#stale[@]} -eq 0 ]; then
  echo "PASS   $name"
  exit 0
fi
echo "FAIL   $name"
for s in "${stale[@]}"; do echo "    stale marker: $s: remove it from scenarios.txt"; done
[ "$status" -eq 0 ] || cat "$work/diff"
exit 1
