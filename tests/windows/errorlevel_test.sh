#!/usr/bin/env bash
# Under Wine's cmd: a batch file sees hexroll's failure (status -1) with
# "if %errorlevel% neq 0", as the README advises, and not with "if errorlevel 1",
# which tests for 1 or more; a success passes both.
#   errorlevel_test.sh HEXROLL_EXE WINE WINEPREFIX
set -euo pipefail
exe=$1 wine=$2
export WINEPREFIX=$3 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$exe" "$work/hexroll.exe"
printf '0x01, 0x02\r\n' > "$work/good.hex"
printf '0x01, 0xzz\r\n' > "$work/bad.hex"
printf '@echo off\r\nhexroll.exe %%1 out.c 2>&1\r\nif errorlevel 1 echo errorlevel-1-fired\r\nif %%errorlevel%% neq 0 echo neq-fired\r\n' \
  > "$work/build.bat"
# Under load, Wine now and then fails to start a program; a run in which hexroll said
# nothing of its own (its summary or its error) is the launcher's failure and is tried again.
run() {
  local out
  for _ in 1 2 3 4; do
    out=$( (cd "$work" && "$wine" cmd /c build.bat "$1" 2>/dev/null | tr -d '\r') || true)
    if grep -q -e '^Size: ' -e '^An exception occured: ' <<< "$out"; then break; fi
    echo "note: Wine did not start hexroll.exe; trying again" >&2
  done
  printf '%s\n' "$out"
}
bad=$(run bad.hex)
good=$(run good.hex)
grep -qx "neq-fired" <<< "$bad" || { echo "if %errorlevel% neq 0 missed the failure: $bad"; exit 1; }
if grep -q "errorlevel-1-fired" <<< "$bad"; then echo "if errorlevel 1 saw -1: the README's advice is out of date"; exit 1; fi
if grep -q "fired" <<< "$good"; then echo "a success fired a failure test: $good"; exit 1; fi
echo "cmd sees the failure through %errorlevel% neq 0, not through errorlevel 1"
