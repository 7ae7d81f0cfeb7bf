#!/usr/bin/env bash
# The build hides nothing: no CMake file picks sources by pattern (file(GLOB)) or adds a
# folder only if it is there, and every C++ source of the tree is named in a CMake file, so a
# new file is built (or the build says it is not) rather than silently skipped.
#   check-build-files.sh SOURCE_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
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

if [ "$problems" -gt 0 ]; then
  echo "$problems problem(s) in the build files" >&2
  exit 1
fi
echo "build files: ${#cmake_files[@]} CMake files, every source listed"
