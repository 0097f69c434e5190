#!/bin/sh
# Proves that engine/forbidden.h keeps the boundary with compiler `$1` (the rest are its flags):
# the legal file builds cleanly under it, and the slips file fails on each line marked
# "forbidden", with a hint towards platform/, and on no other line.
top=$(cd "$(dirname "$0")/../.." && pwd)
here="$top/tests/boundary"
cxx="$1"
shift
flags=""
# Clang stops after 20 errors unless told otherwise; the slips are more.
if "$cxx" --version 2>/dev/null | grep -q clang; then flags="-ferror-limit=0"; fi
compile() {
  "$cxx" $flags "$@" -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I"$top" \
    -include "$top/engine/forbidden.h" 2>&1
}

legal=$(compile "$@" "$here/forbidden_legal.cpp")
if [ $? -ne 0 ] || [ -n "$legal" ]; then
  echo "forbidden_legal.cpp must build without a word under engine/forbidden.h:"
  echo "$legal"
  exit 1
fi

if slips=$(compile "$@" "$here/forbidden_slips.cpp"); then
  echo "forbidden_slips.cpp built: engine/forbidden.h lets every slip through"
  exit 1
fi
errors=$(echo "$slips" | grep -E "forbidden_slips\.cpp:[0-9]+:[0-9]+: (fatal )?error:")
failed=0
marked=$(grep -n '// forbidden$' "$here/forbidden_slips.cpp" | cut -d: -f1)
for line in $marked; do
  if ! echo "$errors" | grep -E "forbidden_slips\.cpp:$line:[0-9]+: error:" | grep -q 'platform/'; then
    echo "line $line is not refused with a hint: $(sed -n "${line}p" "$here/forbidden_slips.cpp")"
    failed=1
  fi
done
for line in $(echo "$errors" | sed -E 's/.*forbidden_slips\.cpp:([0-9]+):.*/\1/' | sort -un); do
  if ! echo "$marked" | grep -qx "$line"; then
    echo "line $line fails but is not a slip: $(echo "$errors" | grep "forbidden_slips\.cpp:$line:" | head -1)"
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "--- compiler output"
  echo "$slips"
  exit 1
fi
echo "$(echo "$marked" | wc -w) slips refused with a hint, legal names and every standard header build"
