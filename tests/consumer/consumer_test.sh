#!/usr/bin/env bash
# Builds the consumer project through hexroll_add_blob: against hexroll installed into a
# fresh prefix (find_package), with make and with Ninja, and against hexroll's source
# (add_subdirectory). Checks the generated values; that an input saved again unchanged
# recompiles nothing, and that Ninja then runs nothing at all; that a changed input or
# a changed hexroll regenerates the blobs; that refused inputs fail the build with
# hexroll's message, worded with the function's keywords, and leave the last good blob
# alone; that blob names differing only in case are refused at configure time; that
# under add_subdirectory the project's install tree, package and cache hold nothing of
# hexroll's; that the recipe in the project is the README's, word for word; and that
# the README's first command, then installing, works in a clean build folder.
#   consumer_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

sed -n '/^# --- the README.s recipe ---$/,/^# --- end of recipe ---$/p' "$source/tests/consumer/CMakeLists.txt" \
  | sed '1d;$d' > "$work/recipe.txt"
python3 - "$work/recipe.txt" "$source/README.md" <<'PY' || fail "the README's CMake recipe differs from tests/consumer"
import sys
recipe, readme = (open(path).read() for path in sys.argv[1:])
sys.exit(0 if "```cmake\nfind_package(hexroll 1.2 REQUIRED)\n" + recipe + "```" in readme else 1)
PY

# The README's first command, as it stands, in a clean copy of the source (linked, less
# its build folders), at most 4 jobs wide; then installing that build.
mkdir "$work/clean"
for entry in "$source"/* "$source"/.clang-format; do
  case $(basename "$entry") in build*) ;; *) ln -s "$entry" "$work/clean/" ;; esac
done
awk '/^```sh$/ {on = 1; next} on && /^```$/ {exit} on' "$source/README.md" > "$work/first.sh"
grep -q -- "--parallel --target hexroll" "$work/first.sh" || fail "the README's first command: $(cat "$work/first.sh")"
(cd "$work/clean" && sed 's/--parallel/--parallel 4/' "$work/first.sh" | bash -e) > "$work/first.log" 2>&1 \
  || { cat "$work/first.log"; fail "the README's first command failed"; }
tail -1 "$work/first.log" | grep -qxF "Size: 32 bytes." || fail "the README's first command printed $(tail -1 "$work/first.log")"
cmp -s "$work/clean/build/glyphs.c" "$source/examples/glyphs.c" || fail "the README's first command wrote another glyphs.c"
cmake --install "$work/clean/build" --prefix "$work/clean-prefix" > "$work/install.log" 2>&1 \
  || { cat "$work/install.log"; fail "installing after the README's first command failed"; }
for file in bin/hexroll share/man/man1/hexroll.1.gz share/doc/hexroll/changelog.gz share/doc/hexroll/README.md \
            lib/cmake/hexroll/hexrollConfig.cmake; do
  [ -f "$work/clean-prefix/$file" ] || fail "installing after the README's first command left out $file"
done

cmake --install "$build" --prefix "$work/prefix" >/dev/null
first="font 8 0x18 0x3c 0x66 0x66 0x7e 0x66 0x66 0x00 splash 6 0x00 0x1a 0x0d 0x0a 0xff 0x80 logo 8 0x18 0x3c 0x66 0x66 0x7e 0x66 0x66 0x00 key 3 0xc0 0xff 0xee page 10 0x1a 0x0d 0x0a 0xff 0x00 0x00 0x00 0x00 0x9a 0x6f crc 0x9a6f words 4 0x12 0x34 0xab 0xcd sized 3 0x02 0x02 0x07 sprite 6 0x00 0x1a 0x0d 0x0a 0xff 0x80 "

# configure NAME CMAKE_ARGS...: a fresh copy of the project in $work/NAME, configured
# and built into $work/NAME/build.
configure() {
  local name=$1; shift
  cp -r "$source/tests/consumer" "$work/$name"
  cmake -S "$work/$name" -B "$work/$name/build" "$@" >/dev/null
  cmake --build "$work/$name/build" --parallel 4 >/dev/null
  values "$name" | grep -qxF "$first" || fail "$name: wrong values after the first build: $(values "$name")"
}
values() { "$work/$1/build/firmware" | tr '\n' ' '; echo; }
rebuild() { sleep 1; cmake --build "$work/$1/build" > "$work/$1.log" 2>&1; }  # sleep: a new time stamp for what changed

# make, against the installed prefix.
configure make -DCMAKE_PREFIX_PATH="$work/prefix"
touch "$work/make/font.hex"
rebuild make
grep -q "hexroll: font" "$work/make.log" || fail "make: a newer listing did not run hexroll"
if grep -q "Building C object" "$work/make.log"; then fail "make: an unchanged listing recompiled:"; fi

printf '0xff, 0x81, 0x81, 0xff,\n' > "$work/make/font.hex"
rebuild make
values make | grep -q "^font 4 0xff 0x81 0x81 0xff splash 6 " || fail "make: the changed listing gave $(values make)"

touch "$work/prefix/bin/hexroll"
rebuild make
grep -q "hexroll: splash" "$work/make.log" || fail "make: a newer hexroll did not regenerate the blobs"

# Refused inputs: the message is hexroll's, the last good blob stays.
refused() {  # refused FILE EXPECTED_LINE
  if rebuild make; then fail "make: $1 was not refused"; fi
  grep -qF "$2" "$work/make.log" || { cat "$work/make.log"; fail "make: no \"$2\" in the build log"; }
}
printf '0x01, 126,\n' > "$work/make/font.hex"  # a listing that STRICT refuses
refused font.hex "An exception occured: $work/make/font.hex:1: token \"126,\" has no 0x prefix"
grep -q "Array size: 4 bytes" "$work/make/build/font.c" || fail "make: the refused listing changed font.c"
printf ':00000001FF\n' > "$work/make/font.hex"  # an Intel HEX image, without FROM ihex
refused font.hex "An exception occured: $work/make/font.hex: this is an Intel HEX image, not a hex listing: read it with FROM ihex (or FROM listing to read it as a listing anyway)"
printf '0x01,\n' > "$work/make/font.hex"
head -c 40000 /dev/zero > "$work/make/splash.bin"  # too large for MEMORY flash
refused splash.bin "An exception occured: $work/make/splash.bin: splash: 40,000 bytes do not fit __flash (at most 32,768): use MEMORY farflash or hugeflash"
grep -q "Array size: 6 bytes" "$work/make/build/splash.c" || fail "make: the refused image changed splash.c"

# Ninja, against the installed prefix: after a listing saved again unchanged, one run of
# hexroll, and then nothing until it changes again.
if command -v ninja >/dev/null; then
  configure ninja -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix"
  touch "$work/ninja/font.hex"
  rebuild ninja
  grep -q "hexroll: font" "$work/ninja.log" || fail "ninja: a newer listing did not run hexroll"
  if grep -q "Building C object" "$work/ninja.log"; then fail "ninja: an unchanged listing recompiled"; fi
  rebuild ninja
  grep -q "no work to do" "$work/ninja.log" || { cat "$work/ninja.log"; fail "ninja: ran again with nothing changed"; }
else
  echo "ninja missing: its builds are not checked"
fi

# Names that differ only in case: refused when the project is configured, naming both.
cp -r "$source/tests/consumer" "$work/clash"
if cmake -S "$work/clash" -B "$work/clash/build" -DCMAKE_PREFIX_PATH="$work/prefix" -DCASE_CLASH=ON \
  > "$work/clash.log" 2>&1; then fail "blobs font and FONT were accepted"; fi
tr -s ' \n' ' ' < "$work/clash.log" | grep -q "NAME FONT (target firmware) and NAME font (target firmware) differ only in case" \
  || { cat "$work/clash.log"; fail "blobs font and FONT: no message naming both"; }

# A project that builds hexroll itself: hexroll is its guest, and its install tree, its
# package, its tests and its cache stay its own.
configure subdirectory -DHEXROLL_SOURCE="$source"
cmake --install "$work/subdirectory/build" --prefix "$work/guest" >/dev/null
installed=$(cd "$work/guest" && find . -type f | sort | tr '\n' ' ')
[ "$installed" = "./bin/firmware " ] || fail "add_subdirectory: the project installs $installed"
(cd "$work/subdirectory/build" && cpack -G TGZ >/dev/null)
packed=$(tar -tzf "$work"/subdirectory/build/hexroll_consumer-*.tar.gz | grep -v '/$' | sed 's|^[^/]*/||' | tr '\n' ' ')
[ "$packed" = "bin/firmware " ] || fail "add_subdirectory: the project's package holds $packed"
tests=$(cd "$work/subdirectory/build" && ctest -N | tail -1)
[ "$tests" = "Total Tests: 0" ] || fail "add_subdirectory: the project has hexroll's tests: $tests"
if grep -E '^(HEXROLL_(SANITIZE|FUZZ|MAINTAINER)|BUILD_TESTING|CMAKE_INSTALL_[A-Z]+DIR)[:=]' "$work/subdirectory/build/CMakeCache.txt"; then
  fail "add_subdirectory: hexroll put the cache entries above into the project's cache"
fi
echo "consumer built three blobs with make, Ninja and add_subdirectory, regenerated them, and refused bad inputs"
