#!/usr/bin/env bash
# Builds hexroll and runs every check: what CI runs, and what a developer runs before a
# push. Installs missing Debian packages first (see tools/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
step() { printf '\n== %s\n' "$*"; }

step "format and static analysis"
clang-format --dry-run --Werror src/*.cpp src/*.hpp src/*/*.cpp src/*/*.hpp tests/*.cpp tests/*.hpp tests/avr/*.hpp tests/fuzz/*.cpp tests/faults/*.cpp
# clang-tidy counts the warnings it found in system headers and suppressed, one
# "N warnings generated." line per file: noise, dropped. Its findings and its status
# (every check is an error, see .clang-tidy) stay.
clang-tidy --quiet src/*.cpp src/*/*.cpp -- -Isrc -std=c++17 -DHEXROLL_VERSION='"check"' 2>&1 |
  { grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' || true; }
cppcheck --enable=warning,style,performance,portability --inline-suppr --error-exitcode=1 --std=c++17 --quiet src/

step "release build and the whole test suite"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

step "AddressSanitizer and UndefinedBehaviorSanitizer build, the suite again, and a bounded fuzzing run"
CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHEXROLL_SANITIZE=ON -DHEXROLL_FUZZ=ON -DHEXROLL_FUZZ_SECONDS="${HEXROLL_FUZZ_SECONDS:-45}"
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

step "benchmark smoke run (output check only)"
python3 bench/run.py --sizes 10k,100k --runs 0
