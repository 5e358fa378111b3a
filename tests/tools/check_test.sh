#!/usr/bin/env bash
# tools/check.sh and tools/install-deps.sh on a machine that lacks tools, with stand-ins
# for the ones it has: the steps whose tools are missing are skipped, a failing step
# does not stop the others, and the last line is the verdict naming what ran, what
# failed and what was skipped; in CI (CI=true) a skipped step fails the run.
#   check_test.sh SOURCE_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

mkdir -p "$work/tree/tools" "$work/tree/build" "$work/bin"
cp "$source/tools/check.sh" "$source/tools/install-deps.sh" "$work/tree/tools/"
# The machine: the shell's basic tools, no apt-get, dpkg-query, clang++ or cppcheck.
for tool in bash sh env cat sed grep rm mktemp tee nproc dirname id head tail tr; do
  ln -s "$(command -v $tool)" "$work/bin/$tool"
done
stub() {  # stub NAME STATUS [OUTPUT]
  printf '#!/bin/sh\n%s\nexit %s\n' "${3:+echo \"$3\"}" "$2" > "$work/bin/$1"
  chmod +x "$work/bin/$1"
}
stub clang-tidy 0
stub c++ 0
stub cmake 0
stub ctest 0 '100% tests passed, 0 tests failed out of 3
  2/3 Test #2: one ...***Skipped   0.00 sec'
stub python3 0
printf '#!/bin/sh\n' > "$work/tree/build/hexroll" && chmod +x "$work/tree/build/hexroll"
# run VAR=VALUE...: check.sh with those settings alone (not the ones it may run under).
run() {
  PATH="$work/bin" env -u HEXROLL_SKIP_INSTALL -u CI -u HEXROLL_JOBS "$@" bash "$work/tree/tools/check.sh" \
    > "$work/out" 2>&1 && echo 0 || echo $?
}

# A failing format check, the rest passing or skipped.
stub clang-format 1
status=$(run HEXROLL_SKIP_INSTALL=1)
verdict=$(tail -1 "$work/out")
[ "$status" = 1 ] || { cat "$work/out"; fail "a failed step: status $status"; }
[ "$verdict" = "check: FAILED: format; ran: format, clang-tidy, release build and tests (100% tests passed, 0 tests failed out of 3, 1 skipped), benchmark smoke run; skipped: cppcheck (no cppcheck), sanitizers and fuzzing (no clang++)" ] \
  || fail "a failed step: $verdict"
grep -q "^install-deps: HEXROLL_SKIP_INSTALL=1, nothing installed; missing: .*cppcheck" "$work/out" \
  || { cat "$work/out"; fail "install-deps did not say what is missing"; }

# Without apt-get, nothing to skip installing: the same checks run.
stub clang-format 0
status=$(run)
[ "$status" = 0 ] || { cat "$work/out"; fail "passing steps: status $status"; }
grep -q "^install-deps: no apt-get here, nothing installed" "$work/out" || fail "install-deps: no word on apt-get"
tail -1 "$work/out" | grep -q "^check: passed; ran: format, clang-tidy, release build and tests (.*), benchmark smoke run; skipped: cppcheck (no cppcheck), sanitizers and fuzzing (no clang++)$" \
  || fail "passing steps: $(tail -1 "$work/out")"

# In CI, skipping fails: at installing, which must not leave anything out.
status=$(run CI=true)
[ "$status" = 1 ] || { cat "$work/out"; fail "CI with tools missing: status $status"; }
tail -1 "$work/out" | grep -qx "check: FAILED: installing the tools" || fail "CI with tools missing: $(tail -1 "$work/out")"
echo "check.sh ran, skipped and failed its steps as it said"
