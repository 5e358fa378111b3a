#!/usr/bin/env bash
# Fuzzes hexroll with libFuzzer (under AddressSanitizer and UndefinedBehaviorSanitizer)
# for a chosen number of seconds, 300 when none is given; "portable" fuzzes the listing
# reader's byte-at-a-time path alone:
#   bash tools/fuzz.sh 3600
#   bash tools/fuzz.sh 3600 portable
# New inputs that reach new code go to build-sanitize/tests/fuzz-corpus; a crash or a
# broken invariant leaves crash-* files in the current folder and a non-zero status.
set -euo pipefail
seconds=${1:-300}
variant=""
[ "${2:-}" = portable ] && variant=_portable
root="$(cd "$(dirname "$0")/.." && pwd)"
CXX=clang++ cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHEXROLL_SANITIZE=ON -DHEXROLL_FUZZ=ON >/dev/null
cmake --build "$root/build-sanitize" --target "hexroll_fuzz$variant" -j "$(nproc 2>/dev/null || echo 2)"
corpus="$root/build-sanitize/tests/fuzz-corpus${variant/_/-}"
mkdir -p "$corpus"
exec "$root/build-sanitize/tests/hexroll_fuzz$variant" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  "$corpus" "$root/tests/fuzz/corpus"
