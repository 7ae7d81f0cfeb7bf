#!/usr/bin/env bash
# The build hides nothing (and says the backends' names alike): no CMake file picks sources by pattern (file(GLOB)) or adds a
# folder only if it is there, and every C++ source of the tree is named in a CMake file, so a
# new file is built (or the build says it is not) rather than silently skipped. Given a build
# folder, also that every scenario file (scenarios/*.keys, tests/backends/keys/*.keys) is a CTest
# test of that build, so that ctest alone runs the whole suite, and that every test keeps its
# files inside the build folder.
#   check-build-files.sh SOURCE_DIR [BUILD_DIR]
set -euo pipefail
src=$(cd "$1" && pwd)
build=${2:+$(cd "$2" && pwd)}
cd "$src"
problems=0
problem() {
  echo "$1" >&2
  problems=$((problems + 1))
}

# The project's own files: not the build folders, the demo's output or git's.
tracked() {
  find . \( -path ./.git -o -path './build*' -o -path ./demo-output \) -prune -o -type f \
    \( "$@" \) -print | sed 's|^\./||' | LC_ALL=C sort
}

mapfile -t cmake_files < <(tracked -name CMakeLists.txt -o -name '*.cmake')
for f in "${cmake_files[@]}"; do
  while IFS=: read -r line _; do
    problem "$f:$line: file(GLOB ...): list the files"
  done < <(grep -n -i -E 'file *\( *GLOB' "$f" || true)
  while IFS=: read -r line _; do
    problem "$f:$line: a folder added only if it exists: add it, or make it an option"
  done < <(grep -n -i -E 'if *\( *EXISTS[^)]*CMakeLists\.txt' "$f" || true)
done

# Every .cpp is named in the CMakeLists.txt of its nearest folder (relative to that folder) or
# in any CMake file (relative to the source folder, or after ${PROJECT_SOURCE_DIR}/).
while IFS= read -r cpp; do
  dir=$(dirname "$cpp")
  while [ "$dir" != . ] && [ ! -f "$dir/CMakeLists.txt" ]; do dir=$(dirname "$dir"); done
  rel=${cpp#"$dir/"}
  [ "$dir" = . ] && rel=$cpp
  if grep -q -F -w -- "$rel" "$dir/CMakeLists.txt"; then continue; fi
  if grep -q -F -w -- "$cpp" "${cmake_files[@]}"; then continue; fi
  problem "$cpp: named in no CMake file: add it to $dir/CMakeLists.txt"
done < <(tracked -name '*.cpp')

# One vocabulary for the backends (emulator, desktop, handset): the words they replaced stay out
# of the code, the scripts and the README.
while IFS= read -r hit; do
  problem "$hit: say emulator, desktop or handset (WindowModule for the window front end's module)"
done < <(tracked -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name '*.cmake' \
  -o -name CMakeLists.txt -o -name '*.md' -o -name '*.txt' |
  grep -v -x -F 'tests/hygiene/check-build-files.sh' |
  xargs grep -n -i -E 'native backend|windows backend|WindowBackend|vantor::testing' || true)

if [ -n "$build" ]; then
  tests=$(cd "$build" && ctest -N | sed -nE 's/^ *Test +#[0-9]+: //p')
  while IFS= read -r keys; do
    name=$(basename "$keys" .keys)
    case "$keys" in
      scenarios/*) test=scenario_$name ;;
      *) test=backends_emu_$name ;;
    esac
    grep -q -x -F -- "$test" <<<"$tests" || problem "$keys: no CTest test $test in $build"
  done < <(tracked -path './scenarios/*.keys' -o -path './tests/backends/keys/*.keys')
  # Every test keeps its caches and temporary files in the build folder: its TMPDIR (with the
  # XDG folders, cmake/TestEnvironment.cmake) is set once per test, in its environment or on
  # its command line.
  count=$(wc -l <<<"$tests")
  isolated=$(cd "$build" && ctest --show-only=json-v1 | grep -o -F "TMPDIR=$build/test-home/tmp" | wc -l)
  [ "$isolated" -eq "$count" ] ||
    problem "$build: $((count - isolated)) of $count tests without TMPDIR=$build/test-home/tmp"
fi

if [ "$problems" -gt 0 ]; then
  echo "$problems problem(s) in the build files" >&2
  exit 1
fi
echo "build files: ${#cmake_files[@]} CMake files, every source listed"
