#!/usr/bin/env bash
# Builds every libFuzzer target with clang (the "fuzz" preset, into build-fuzz/); with
# "run [SECONDS]" also runs each for SECONDS (default 150) on its own corpus under
# build-fuzz/corpus. Crashes land in build-fuzz/.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build build-fuzz -j "$(nproc)"
[[ "${1:-}" == run ]] || exit 0
seconds="${2:-150}"
out="$root/build-fuzz"
for source in tests/fuzz/*_fuzz.cpp; do
  target="$(basename "$source" .cpp)"
  mkdir -p "$out/corpus/$target"
  (cd "$out" && "./$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
      "corpus/$target" 2>"$out/$target.log") &
done
wait
tail -n 12 "$out"/*.log
