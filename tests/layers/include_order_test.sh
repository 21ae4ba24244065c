#!/usr/bin/env bash
# The include check on a planted tree: it refuses includes out of order and an include given
# twice, and --fix sorts each block in place, leaving every other line as it was.
set -euo pipefail
check="$1/tools/include_order/check"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cp "$1/.clang-format" "$tree/"
mkdir -p "$tree/a"
cat > "$tree/a/thing.cpp" <<'CPP'
#include "a/thing.h"

#include <vector>
#include <string>

#include "z/last.h"
#include "b/first.h"
int   kept_as_written;
#ifdef X
#include "y/two.h"
#include "x/one.h"
#endif
CPP
printf '#include "b/b.h"\n#include "b/b.h"\n' > "$tree/a/twice.h"
git -C "$tree" init -q && git -C "$tree" add -A

fail() { echo "include_order_test: $*" >&2; exit 1; }
out=$("$check" "$tree" 2>&1) && fail "an unsorted tree passed"
grep -q "a/thing.cpp: includes are not in" <<<"$out" || fail "the unsorted file was not named: $out"
grep -q "a/twice.h: a header is included twice" <<<"$out" || fail "the twice-included header was not named: $out"

rm "$tree/a/twice.h" && git -C "$tree" add -A
"$check" --fix "$tree" || fail "--fix failed"
expected='#include "a/thing.h"

#include <string>
#include <vector>

#include "b/first.h"
#include "z/last.h"
int   kept_as_written;
#ifdef X
#include "x/one.h"
#include "y/two.h"
#endif'
[ "$(cat "$tree/a/thing.cpp")" = "$expected" ] || fail "--fix wrote: $(cat "$tree/a/thing.cpp")"
"$check" "$tree" || fail "the sorted tree did not pass"
