#!/usr/bin/env bash
# The emulated handset's cost per key, for both programs' full 52-key passes (the scripts in
# scripts/keys/ without their screenshot lines; Vantor with the harness window present). Every
# figure is the difference of two runs of the executable that differ only in key presses:
#
#   per counted key      (full pass - the same script with every press removed) / 52
#                        The issue's measure. The run without presses never passes, so the
#                        difference also holds what the pass does once: the pass and the end of
#                        the test (harness flag writes, the dialog closed, the task bar shown),
#                        and after the run the report's join of the key events.
#   per extra key        (warm-up + full pass - the same with each warm-up press replaced by a
#                        wait as long as its hold) / the warm-up's presses
#                        Like with like: both runs press the pass's keys, pass at the same
#                        point and end the test the same way, and last as long; they differ only
#                        in the warm-up's presses, each a full trip through the device and the
#                        program (hook, key messages, the program's handling, painting). The
#                        warm-up is the pass's presses but the last, twice over: it never
#                        completes the pass (Vantor's counts stand at 2, Vantor1 marks 51
#                        slots), so the pass that follows ends the test exactly as alone.
#   key path alone       one key pressed 52 times against the same script with each press
#                        replaced by its hold time (the pass never completes in either)
#
# Instructions are callgrind's total, allocations valgrind's heap summary ("allocs", every
# malloc/new of the process, libraries' included). Wall time and peak RSS are of the whole
# full-pass process: RUNS runs (default 10), minimum, median and maximum; the machine's load is
# printed with them, since other work on it shows in wall time.
#
# Builds the two programs in the normal build (build/, RelWithDebInfo, the project's usual flags)
# and leaves the source tree as it was; scratch files go to a temporary folder.
#
# Then, when the handset executables are there (HANDSET_BIN, default build-handset/bin;
# scripts/build-handset.sh), each program as a handset executable on the emulated CPU
# (build/bin/handset), from vantor_bench's counters (bench/handset_bench.cpp): the guest ARM
# instructions per counted key spent in the program's own code, as the difference of two runs
# (the pass's first 51 presses against its first 26, the other 25 replaced by waits of the same
# length; both stopped before the pass) / 25, so that start-up and the end drop out, and beside
# it the whole pass's count / 52 with them in; and the median wall time of the whole full-pass
# process against the built-in program's, the two run in turn (RUNS runs each).
#
#   scripts/measure-key-cost.sh            (RUNS=N for more or fewer wall-time runs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
runs="${RUNS:-10}"
keys=52

for tool in valgrind /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh measure)" >&2; exit 1; }
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target vantor vantor1 >/dev/null

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# A run that must end as the pass does (status 0), or its figures would mean nothing.
check() {
  local words=()
  mapfile -d '' words < <(run "$1")
  "${words[@]}" >/dev/null 2>"$scratch/check.err" ||
    { echo "$name: the run with $1.keys failed: $(cat "$scratch/check.err")" >&2; exit 1; }
}
# Instructions of one run (callgrind's total), its allocation count (memcheck's heap summary).
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$scratch/callgrind.out" "$@" >/dev/null 2>&1 || true
  awk '/^(summary|totals):/ { print $2; exit }' "$scratch/callgrind.out"
}
allocations() {
  valgrind --tool=memcheck --leak-check=no --log-file="$scratch/memcheck.out" "$@" \
    >/dev/null 2>&1 || true
  sed -n 's/.*total heap usage: \([0-9,]*\) allocs.*/\1/p' "$scratch/memcheck.out" | tr -d ,
}
# per A B N: (A - B) / N, rounded; with one decimal when small, so that 0.4 is not shown as 0.
per() {
  awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { v = (a - b) / n; printf (v < 10 && v > -10) ? "%.1f" : "%.0f", v }'
}
# A script's presses replaced by waits as long as their hold (50 ms unless hold= says).
still() {
  awk '/^press / { h = 50; if (match($0, /hold=[0-9]+/)) h = substr($0, RSTART + 5, RLENGTH - 5);
                   print "wait " h; next } { print }' "$1"
}

# The command line of a run of $bin with a key script, the program's options ($options) after it.
run() { printf '%s\0' "$bin" --headless --log "$scratch/run.log" --keys "$scratch/$1.keys" "${options[@]}"; }
with() {
  local tool=$1 script=$2 words=()
  mapfile -d '' words < <(run "$script")
  "$tool" "${words[@]}"
}

# Both figures of a pair of scripts: compare NAME-A NAME-B COUNT LABEL
compare() {
  local a=$1 b=$2 n=$3 label=$4
  local ia ib aa ab
  ia=$(with instructions "$a")
  ib=$(with instructions "$b")
  aa=$(with allocations "$a")
  ab=$(with allocations "$b")
  printf '  %-22s %9s instructions  %5s allocations   (%s - %s instructions, %s - %s allocations, / %s)\n' \
    "$label" "$(per "$ia" "$ib" "$n")" "$(per "$aa" "$ab" "$n")" "$ia" "$ib" "$aa" "$ab" "$n"
}

# One program: measure NAME KEY_SCRIPT STEADY_KEY [OPTIONS AND COMMAND LINE WORDS...]
measure() {
  local name=$1 script=$2 key=$3
  shift 3
  bin="$build/bin/$name"
  options=("$@")
  grep -v '^screenshot' "$script" >"$scratch/full.keys"
  # Without the presses the pass message never comes, so there is nothing to answer either.
  grep -v -E '^(screenshot|press|answer)' "$script" >"$scratch/idle.keys"
  # The warm-up: the pass's press and wait lines up to its last press, left out, twice.
  local last warm
  last=$(grep -n '^press ' "$scratch/full.keys" | tail -n 1 | cut -d: -f1)
  head -n "$((last - 1))" "$scratch/full.keys" | grep -E '^(press|wait) ' >"$scratch/warm-up.keys"
  warm=$(($(grep -c '^press ' "$scratch/warm-up.keys") * 2))
  cat "$scratch/warm-up.keys" "$scratch/warm-up.keys" "$scratch/full.keys" >"$scratch/warm.keys"
  { still "$scratch/warm-up.keys"; still "$scratch/warm-up.keys"; cat "$scratch/full.keys"; } \
    >"$scratch/rest.keys"
  {
    echo "wait 200"
    for ((k = 0; k < keys; k++)); do printf 'press %s\nwait 100\n' "$key"; done
  } >"$scratch/steady.keys"
  still "$scratch/steady.keys" >"$scratch/quiet.keys"

  check full
  check warm
  check rest

  printf '%s (%s)\n' "$name" "$(basename "$script")"
  compare full idle "$keys" "per counted key"
  compare warm rest "$warm" "per extra key"
  compare steady quiet "$keys" "key path alone ($key)"

  local times=() rsses=() start end r words=()
  mapfile -d '' words < <(run full)
  for ((r = 0; r < runs; r++)); do
    start=${EPOCHREALTIME/[.,]/}
    "${words[@]}" >/dev/null 2>&1 || true
    end=${EPOCHREALTIME/[.,]/}
    times+=("$((end - start))")
    /usr/bin/time -f '%M' -o "$scratch/rss" "${words[@]}" >/dev/null 2>&1 || true
    rsses+=("$(tail -n 1 "$scratch/rss")")
  done
  local spread
  spread=$(printf '%s\n' "${times[@]}" | sort -n |
    awk '{ t[NR] = $1 } END { printf "%.1f / %.1f / %.1f", t[1] / 1000, t[int((NR + 1) / 2)] / 1000, t[NR] / 1000 }')
  printf '  whole pass: wall %s ms (min / median / max of %s runs), peak RSS %s KB (max)\n' \
    "$spread" "$runs" "$(printf '%s\n' "${rsses[@]}" | sort -n | tail -n 1)"
}

echo "load before: $(uptime | sed 's/.*load average: //')"
# The steady key: Vol Up for Vantor, Q for Vantor1.
measure vantor "$root/scripts/keys/vantor-full-pass.keys" 117 \
  --foreign-window PLW_APP:Plenwick test
measure vantor1 "$root/scripts/keys/vantor1-full-pass.keys" Q \
  --profile "$root/profiles/loopback-requested.reg"

# ---- The handset executables on the emulated CPU ----
handset_bin="${HANDSET_BIN:-$root/build-handset/bin}"
if [ -f "$handset_bin/vantor.exe" ] && [ -f "$handset_bin/vantor1.exe" ]; then
  handset_bin="$(cd "$handset_bin" && pwd)"
  cmake -S "$root" -B "$build" -DVANTOR_HANDSET_BIN_DIR="$handset_bin" >/dev/null
  cmake --build "$build" --target handset vantor_bench >/dev/null
  "$build/bin/vantor_bench" --benchmark_filter='FullPassOnCpu' --benchmark_min_time=0.01 \
    --benchmark_format=csv >"$scratch/bench.csv" 2>/dev/null
  # A wall-time median of RUNS runs of a command, in ms.
  median_ms() {
    local times=() r start end
    for ((r = 0; r < runs; r++)); do
      start=${EPOCHREALTIME/[.,]/}
      "$@" >/dev/null 2>&1 || true
      end=${EPOCHREALTIME/[.,]/}
      times+=("$((end - start))")
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'
  }
  # One program: on_cpu NAME KEY_SCRIPT BENCHMARK_PREFIX [OPTIONS AND COMMAND LINE WORDS...]
  on_cpu() {
    local name=$1 script=$2 bench=$3
    shift 3
    grep -v '^screenshot' "$script" >"$scratch/full.keys"
    local instructions whole built exe
    # counter NAME: the benchmark's counter NAME, rounded.
    counter() {
      awk -F, -v b="\"BM_${bench}FullPassOnCpu\"" -v name="$1" '
        NR == 1 { for (i = 1; i <= NF; i++) if ($i == name || $i == "\"" name "\"") c = i }
        $1 == b && c { printf "%.0f", $c }' "$scratch/bench.csv"
    }
    instructions=$(counter guest_instructions_per_key)
    whole=$(counter guest_instructions_pass_per_key)
    built=$(median_ms "$build/bin/$name" --headless --keys "$scratch/full.keys" "$@")
    exe=$(median_ms "$build/bin/handset" --exe "$handset_bin/$name.exe" --headless \
      --keys "$scratch/full.keys" "$@")
    printf '%s as a handset executable\n' "$name"
    printf '  guest instructions per counted key: %s (program code; 51-key run - 26-key run, / 25)\n' \
      "$instructions"
    printf '  guest instructions of the whole pass / %s: %s (start-up and the end included)\n' \
      "$keys" "$whole"
    printf '  whole pass: wall %s ms on the CPU, %s ms built in (medians of %s runs): %sx\n' \
      "$exe" "$built" "$runs" "$(awk -v a="$exe" -v b="$built" 'BEGIN { printf "%.1f", a / b }')"
  }
  on_cpu vantor "$root/scripts/keys/vantor-full-pass.keys" Vantor \
    --foreign-window PLW_APP:Plenwick test
  on_cpu vantor1 "$root/scripts/keys/vantor1-full-pass.keys" Vantor1 \
    --profile "$root/profiles/loopback-requested.reg"
else
  echo "handset executables: none in $handset_bin (scripts/build-handset.sh), not measured"
fi
echo "load after: $(uptime | sed 's/.*load average: //')"
