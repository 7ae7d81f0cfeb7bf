# shellcheck shell=bash
# Sourced by the table-driven test scripts (tests/output_safety/run.sh, tests/backends/run.sh).
#
# read_table FILE [NAME...]: the rows of a `|`-separated table, one a line, with the spaces around
# each field taken off; blank lines and comments (a first field starting with #) left out, and,
# with NAMEs, only the rows whose first field is one of them. Read with
#   while IFS='|' read -r name ...; do ...; done < <(read_table FILE "$@")
read_table() {
  local file=$1
  shift
  sed -E 's/ *\| */|/g; s/^ +//; s/ +$//' "$file" |
    awk -F'|' -v names=" $* " '$1 != "" && substr($1, 1, 1) != "#" &&
      (names == "  " || index(names, " " $1 " ") > 0)'
}
