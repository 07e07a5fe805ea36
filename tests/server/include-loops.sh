#!/usr/bin/env bash
# Fails when the server's files include each other in a circle. A header and its source are one
# unit (server/http/HttpListener.h and .cpp are "server/http/HttpListener"); each
# `#include "server/..."` line is an edge from the unit that has it to the unit it names, and
# every cycle among the units is printed with its members.
#   include-loops.sh SOURCE_ROOT
set -euo pipefail

root="${1:-.}"
cd "$root"

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

while IFS= read -r file; do
  unit="${file%.*}"
  # Each unit is named once by itself, so units without includes still count.
  echo "$unit $unit" >>"$edges"
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(server\/[^"]*\)".*/\1/p' "$file" |
    while IFS= read -r target; do
      echo "$unit ${target%.*}" >>"$edges"
    done
done < <(find server -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

# tsort reports each cycle it breaks, one member per line after "input contains a loop:".
report=$(tsort "$edges" 2>&1 >/dev/null || true)
if [ -n "$report" ]; then
  echo "include loops among the server's files (each unit is a header and its source):" >&2
  echo "$report" | sed -e 's/^tsort: [^:]*: input contains a loop:$/loop:/' -e 's/^tsort: /  /' >&2
  exit 1
fi
echo "no include loops among $(find server -type f \( -name '*.h' -o -name '*.cpp' \) | wc -l) server files"
