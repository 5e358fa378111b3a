#!/usr/bin/env bash
# Builds hexroll and runs every check: what CI runs, and what a developer runs before a
# push. Installs missing Debian packages first (see tools/install-deps.sh;
# HEXROLL_SKIP_INSTALL=1 installs nothing). A step whose tools are missing is skipped,
# and one that fails does not stop the others; the last line is the verdict, naming
# what ran and what was skipped. In CI (CI=true) a skipped step fails the run too.
#   bash tools/check.sh [--dry-run]   (--dry-run: which steps would run, running none)
# HEXROLL_JOBS=N builds and tests N at a time (default: every core).
set -uo pipefail
cd "$(dirname "$0")/.."
dry_run=no
[ "${1:-}" = --dry-run ] && dry_run=yes
jobs=${HEXROLL_JOBS:-$(nproc 2>/dev/null || echo 2)}

[ $dry_run = yes ] || bash tools/install-deps.sh || { echo "check: FAILED: installing the tools"; exit 1; }

ran=() failed=() skipped=()
# step NAME "TOOL..." COMMAND...: runs COMMAND if every TOOL is a command here.
step() {
  local name=$1 tool lacking=()
  for tool in $2; do command -v "$tool" >/dev/null || lacking+=("$tool"); done
  shift 2
  if [ ${#lacking[@]} -gt 0 ]; then
    printf '\n== %s: skipped, no %s\n' "$name" "${lacking[*]}"
    skipped+=("$name (no ${lacking[*]})")
  elif [ $dry_run = yes ]; then
    printf '\n== %s: would run\n' "$name"
    ran+=("$name")
  else
    printf '\n== %s\n' "$name"
    "$@" || failed+=("$name")
    ran+=("$name$(note)")
  fi
  rm -f "$notes"
}
notes=$(mktemp)
trap 'rm -f "$notes"' EXIT
note() { [ -s "$notes" ] && printf ' (%s)' "$(cat "$notes")"; }

format() {
  clang-format --dry-run --Werror src/*.cpp src/*.hpp src/*/*.cpp src/*/*.hpp tests/*.cpp tests/*.hpp tests/avr/*.hpp \
    tests/fuzz/*.cpp tests/faults/*.cpp
}
# clang-tidy counts the warnings it found in system headers and suppressed, one
# "N warnings generated." line per file: noise, dropped. Its findings and its status
# (every check is an error, see .clang-tidy) stay.
tidy() {
  clang-tidy --quiet src/*.cpp src/*/*.cpp -- -Isrc -std=c++17 -DHEXROLL_VERSION='"check"' 2>&1 |
    { grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' || true; }
}
static_analysis() {
  cppcheck --enable=warning,style,performance,portability --inline-suppr --error-exitcode=1 --std=c++17 --quiet src/
}
# A build and its suite; the note is ctest's summary, or why there were no tests.
build_and_test() {  # build_and_test DIR CMAKE_ARGS...
  local dir=$1 log
  shift
  log=$(mktemp)
  cmake -S . -B "$dir" "$@" 2>&1 | tee "$log" && cmake --build "$dir" -j "$jobs" || { rm -f "$log"; return 1; }
  if grep -q "GoogleTest not found" "$log"; then
    echo "tests not built: no GoogleTest" > "$notes"
    rm -f "$log"
    return 0
  fi
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  grep -E "tests passed|tests failed" "$log" | tail -1 | sed 's/^ *//' > "$notes"
  local skips
  skips=$(grep -c -E '\*\*\*Skipped' "$log")
  [ "$skips" -gt 0 ] && sed -i "s/\$/, $skips skipped/" "$notes"
  rm -f "$log"
  return "$status"
}
release() { build_and_test build -DCMAKE_BUILD_TYPE=Release; }
sanitized() {
  CXX=clang++ build_and_test build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHEXROLL_SANITIZE=ON -DHEXROLL_FUZZ=ON \
    -DHEXROLL_FUZZ_SECONDS="${HEXROLL_FUZZ_SECONDS:-45}"
}
bench_smoke() {
  [ -x build/hexroll ] || { echo "no build/hexroll: the release build failed"; return 1; }
  python3 bench/run.py --sizes 10k,100k --runs 0
}

step "format" clang-format format
step "clang-tidy" clang-tidy tidy
step "cppcheck" cppcheck static_analysis
step "release build and tests" "cmake c++" release
step "sanitizers and fuzzing" "cmake clang++" sanitized
step "benchmark smoke run" python3 bench_smoke

joined() {  # the arguments, comma-separated, or "nothing"
  local IFS=';'
  if [ $# -eq 0 ]; then echo nothing; else echo "$*" | sed 's/;/, /g'; fi
}
echo
if [ $dry_run = yes ]; then
  echo "check: dry run; would run: $(joined "${ran[@]}"); skipped: $(joined "${skipped[@]}")"
  exit 0
fi
outcome="ran: $(joined "${ran[@]}"); skipped: $(joined "${skipped[@]}")"
if [ ${#failed[@]} -gt 0 ]; then
  echo "check: FAILED: $(joined "${failed[@]}"); $outcome"
  exit 1
elif [ ${#skipped[@]} -gt 0 ] && [ "${CI:-}" = true ]; then
  echo "check: FAILED: steps skipped in CI; $outcome"
  exit 1
fi
echo "check: passed; $outcome"
