#!/usr/bin/env bash
# The build hides nothing: no CMake file picks sources by pattern (file(GLOB)) or adds a
# folder only if it is there, and every C++ source of the tree is named in a CMake file, so a
# new file is built (or the build says it is not) rather than silently skipped. Given a build
# folder, also that every scenario file (scenarios/*.keys, tests/backends/keys/*.keys) is a CTest
# test of that build, so that ctest alone runs the whole suite.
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
# in any CMake file (relative to the source folder).
while IFS= read -r cpp; do
  dir=$(dirname "$cpp")
  while [ "$dir" != . ] && [ ! -f "$dir/CMakeLists.txt" ]; do dir=$(dirname "$dir"); done
  rel=${cpp#"$dir/"}
  [ "$dir" = . ] && rel=$cpp
  if grep -q -F -w -- "$rel" "$dir/CMakeLists.txt"; then continue; fi
  if grep -q -F -- "/$cpp" "${cmake_files[@]}"; then continue; fi
  problem "$cpp: named in no CMake file: add it to $dir/CMakeLists.txt"
done < <(tracked -name '*.cpp')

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
fi

if [ "$problems" -gt 0 ]; then
  echo "$problems problem(s) in the build files" >&2
  exit 1
fi
echo "build files: ${#cmake_files[@]} CMake files, every source listed"
