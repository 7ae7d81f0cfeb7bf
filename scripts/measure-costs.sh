#!/usr/bin/env bash
# Costs that must grow with the input, not faster: each measured on a generated input large
# enough to show a quadratic cost, wall time and peak RSS of the whole process (GNU time).
#
#   keymap        a --keymap of 200,000 lines (one character key each)
#   screenshots   the checks before the run of a script with 40,000 screenshot lines, each its
#                 own file and all one file (the run is refused after the checks by a bad
#                 --registry, so nothing is written)
#   expect log    2,000 expect log lines over the log of 100,000 presses (about 10 MB), with
#                 --junit, against the same run without them
#   report        peak RSS of 1,000,000 presses with and without --report
#
# Uses the programs of the normal build (BUILD, default build/); scratch files go to a temporary
# folder inside it, removed at the end. Figures on a 2-core machine shared with other work
# (RelWithDebInfo; before = the code before these costs were made linear):
#
#   keymap 200k lines                      68 s      -> 0.4-0.6 s
#   screenshots 40k lines, distinct/one    27 / 39 s -> 1.9 / 0.05 s (1.9 s: 40k files' checks)
#   expect log 2000 x 10 MB, --junit       +12 s     -> +0.0-0.5 s over the same run without
#   report 1M presses, peak RSS            1.8 GB    -> 381 MB, as without --report (381 MB)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
[[ -x "$BUILD/bin/vantor" ]] || {
  echo "measure-costs: $BUILD/bin/vantor is missing: run scripts/build.sh first" >&2
  exit 2
}
bin=$(realpath "$BUILD/bin/vantor")
scratch=$(mktemp -d "$(realpath "$BUILD")/measure-costs.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

measure() {  # NAME COMMAND...: wall time and peak RSS; the status is not the point here
  /usr/bin/time -f "$1: %e s, peak %M KB" "${@:2}" >/dev/null 2>time.txt || true
  tail -1 time.txt
}

python3 - <<'PY'
with open("big.map", "w", encoding="utf-8") as f:
    # Every key its own character (the window system names any one character's key).
    keys = (chr(c) for c in range(0x4E00, 0x110000) if not 0xD800 <= c <= 0xDFFF)
    for _, key in zip(range(200000), keys):
        f.write(f"{key} = 65\n")
with open("shots.keys", "w") as f:
    f.writelines(f"screenshot s{i}.png\n" for i in range(40000))
with open("same.keys", "w") as f:
    f.writelines("screenshot s.png\n" for _ in range(40000))
with open("presses.keys", "w") as f:
    f.writelines("press Q\nwait 200\n" for _ in range(100000))
with open("expect.keys", "w") as f:
    f.writelines("press Q\nwait 200\n" for _ in range(100000))
    f.writelines(f"expect log [Q:{i + 7}]x\n" for i in range(2000))
with open("million.keys", "w") as f:
    f.writelines("press Q\nwait 200\n" for _ in range(1000000))
PY
printf 'press Q\n' >one.keys
printf 'junk\n' >bad.reg

measure "keymap 200k lines" "$bin" --headless --keymap big.map --keys one.keys --log x.log test
measure "screenshots 40k, distinct" "$bin" --headless --keys shots.keys --registry bad.reg test
measure "screenshots 40k, one file" "$bin" --headless --keys same.keys --registry bad.reg test
measure "100k presses, --junit" "$bin" --headless --keys presses.keys --log x.log --junit x.xml test
measure "the same with 2000 expect log" "$bin" --headless --keys expect.keys --log x.log --junit x.xml test
measure "1M presses" "$bin" --headless --keys million.keys --log x.log test
measure "1M presses, --report" "$bin" --headless --keys million.keys --log x.log --report x.json test
