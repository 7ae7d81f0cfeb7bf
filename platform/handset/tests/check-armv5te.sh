#!/usr/bin/env bash
# Fails when an ARM ELF file holds code that an ARMv5TE handset cannot run: any instruction that
# the disassembler reads differently for ARMv5TE than for a later architecture (movw/movt,
# barriers, exclusive loads, byte reversal, extends, hints, divides...), any instruction that
# is undefined on ARMv5TE, coprocessor or VFP/NEON code, and Thumb code (the build is ARM-only).
#   check-armv5te.sh OBJDUMP FILE...
set -euo pipefail
objdump=$1
shift
status=0
for file in "$@"; do
  v5=$(mktemp)
  later=$(mktemp)
  trap 'rm -f "$v5" "$later"' EXIT
  "$objdump" -d --no-show-raw-insn -m armv5te "$file" >"$v5"
  "$objdump" -d --no-show-raw-insn -m armv8-a "$file" >"$later"
  faults=$( {
    grep -E 'UNDEFINED|UNPREDICTABLE' "$v5" || true
    diff "$v5" "$later" | grep '^>' | sed 's/^> /later architecture: /' || true
    grep -E $'^ +[0-9a-f]+:\t(v[a-z]+|mcr2?|mrc2?|mcrr|mrrc|cdp2?|ldc2?l?|stc2?l?|fmx|fld|fst)[ .\t]' "$v5" || true
  } | head -20)
  if "$objdump" -t "$file" | grep -qE '[[:space:]]\$t(\.|$)'; then
    faults+=$'\nThumb code present'
  fi
  if [ -n "$faults" ]; then
    echo "$file: not ARMv5TE ARM code:" >&2
    echo "$faults" >&2
    status=1
  else
    echo "$file: ARMv5TE ARM code only ($(grep -cE $'^ +[0-9a-f]+:\t' "$v5") instructions)"
  fi
  rm -f "$v5" "$later"
done
exit $status
