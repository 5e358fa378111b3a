#!/usr/bin/env bash
# Fuzzes hexroll with libFuzzer (under AddressSanitizer and UndefinedBehaviorSanitizer)
# for a chosen number of seconds, 300 when none is given, one target: "bounded" (the
# listing reader, the default), "portable" (its byte-at-a-time path alone), "firmware"
# (Intel HEX and S-records), "c" (--from c) or "image" (--from image):
#   bash tools/fuzz.sh 3600
#   bash tools/fuzz.sh 3600 portable
# New inputs that reach new code go to build-sanitize/tests/fuzz-corpus-TARGET; a crash,
# a broken invariant or an input past the time and memory limits of
# tests/fuzz/limits.txt leaves crash-*, timeout-* or oom-* files in the current folder
# and a non-zero status.
set -euo pipefail
seconds=${1:-300}
target=${2:-bounded}
case "$target" in
  bounded | portable) seeds=tests/fuzz/corpus ;;
  firmware) seeds="examples tests/fuzz/firmware_corpus" ;;
  c) seeds=tests/fuzz/c_corpus ;;
  image) seeds=tests/fuzz/image_corpus ;;
  *) echo "fuzz.sh: no fuzz target \"$target\" (bounded, portable, firmware, c or image)" >&2; exit 2 ;;
esac
root="$(cd "$(dirname "$0")/.." && pwd)"
CXX=clang++ cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHEXROLL_SANITIZE=ON -DHEXROLL_FUZZ=ON >/dev/null
cmake --build "$root/build-sanitize" --target "hexroll_fuzz_$target" -j "$(nproc 2>/dev/null || echo 2)"
corpus="$root/build-sanitize/tests/fuzz-corpus-$target"
mkdir -p "$corpus"
# The same time and memory limits as the bounded runs that ctest makes.
read -ra limits < "$root/tests/fuzz/limits.txt"
# And the sanitizer's own settings, so that its quarantine does not count against them.
ASAN_OPTIONS="${ASAN_OPTIONS:-$(cat "$root/tests/fuzz/asan_options.txt")}"
export ASAN_OPTIONS
seed_dirs=()
for dir in $seeds; do seed_dirs+=("$root/$dir"); done
exec "$root/build-sanitize/tests/hexroll_fuzz_$target" -max_total_time="$seconds" -max_len=4096 "${limits[@]}" \
  -print_final_stats=1 "$corpus" "${seed_dirs[@]}"
