#!/usr/bin/env bash
# Builds the consumer project with a given hexroll, checks the generated values, then
# changes the listing and checks that a rebuild regenerates the array.
#   consumer_test.sh HEXROLL SOURCE_DIR
set -euo pipefail
hexroll=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source/tests/consumer" "$work/project"

cmake -S "$work/project" -B "$work/build" -DHEXROLL="$hexroll" >/dev/null
cmake --build "$work/build" >/dev/null
test "$("$work/build/font_check" 8 | tr '\n' ' ')" = "0x18 0x3c 0x66 0x66 0x7e 0x66 0x66 0x00 " \
  || { echo "first build: wrong values"; exit 1; }

sleep 1  # a new modification time for the listing, whatever the file system's resolution
printf '0xff, 0x81, 0x81, 0xff,\n' > "$work/project/font.hex"
cmake --build "$work/build" > "$work/rebuild.log"
grep -q "hexroll: font.hex -> font.c" "$work/rebuild.log" || { echo "the array was not regenerated"; exit 1; }
test "$("$work/build/font_check" 4 | tr '\n' ' ')" = "0xff 0x81 0x81 0xff " || { echo "rebuild: wrong values"; exit 1; }
grep -q "Array size: 4 bytes" "$work/build/font.c"

# A bad listing fails the build and leaves the last good array alone.
printf '0xff, 0xzz\n' > "$work/project/font.hex"
if cmake --build "$work/build" > "$work/bad.log" 2>&1; then echo "a bad listing did not fail the build"; exit 1; fi
grep -q "token \"0xzz\" has no value" "$work/bad.log" || { echo "no error line in the build log"; cat "$work/bad.log"; exit 1; }
grep -q "Array size: 4 bytes" "$work/build/font.c"
echo "consumer built, regenerated, and refused a bad listing"
