#!/usr/bin/env bash
# Builds the consumer project with a given hexroll, checks the generated values, then
# changes the listing and checks that a rebuild regenerates the array; also checks
# that the recipe in the project is the README's, word for word.
#   consumer_test.sh HEXROLL SOURCE_DIR
set -euo pipefail
hexroll=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source/tests/consumer" "$work/project"

sed -n '/^# --- the README.s recipe ---$/,/^# --- end of recipe ---$/p' "$source/tests/consumer/CMakeLists.txt" \
  | sed '1d;$d' > "$work/recipe.txt"
python3 - "$work/recipe.txt" "$source/README.md" <<'PY' || { echo "the README's CMake recipe differs from tests/consumer"; exit 1; }
import sys
recipe, readme = (open(path).read() for path in sys.argv[1:])
sys.exit(0 if "```cmake\n" + recipe + "```" in readme else 1)
PY

values() { "$work/build/firmware" | tr '\n' ' '; }
cmake -S "$work/project" -B "$work/build" -DHEXROLL="$hexroll" >/dev/null
cmake --build "$work/build" >/dev/null
test "$(values)" = "font 8 0x18 0x3c 0x66 0x66 0x7e 0x66 0x66 0x00 splash 6 0x00 0x1a 0x0d 0x0a 0xff 0x80 " \
  || { echo "first build: wrong values: $(values)"; exit 1; }

sleep 1  # a new modification time for the listing, whatever the file system's resolution
printf '0xff, 0x81, 0x81, 0xff,\n' > "$work/project/font.hex"
cmake --build "$work/build" > "$work/rebuild.log"
grep -q "hexroll: font" "$work/rebuild.log" || { echo "the array was not regenerated"; exit 1; }
test "$(values)" = "font 4 0xff 0x81 0x81 0xff splash 6 0x00 0x1a 0x0d 0x0a 0xff 0x80 " \
  || { echo "rebuild: wrong values: $(values)"; exit 1; }

# A bad listing fails the build and leaves the last good array alone.
printf '0xff, 0xzz\n' > "$work/project/font.hex"
if cmake --build "$work/build" > "$work/bad.log" 2>&1; then echo "a bad listing did not fail the build"; exit 1; fi
grep -q "token \"0xzz\" has no value" "$work/bad.log" || { echo "no error line in the build log"; cat "$work/bad.log"; exit 1; }
grep -q "Array size: 4 bytes" "$work/build/font.c"
echo "consumer built two blobs, regenerated one, and refused a bad listing"
