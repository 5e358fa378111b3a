#!/usr/bin/env bash
# Builds the AVR firmware project (tests/consumer/avr) under its avr-gcc toolchain file,
# with make and with Ninja, against hexroll installed into a fresh prefix (find_package)
# and against hexroll's source (add_subdirectory, which builds hexroll for the host, or
# takes the installed one that HEXROLL_EXECUTABLE names).
# Runs each firmware in simavr: its own PROGMEM string and both blobs must read right.
# Then builds again: nothing is generated or compiled anew.
#   cross_test.sh BUILD_DIR SOURCE_DIR
# Exits 77 (skipped) without avr-gcc or simavr.
set -euo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)
for tool in avr-gcc simavr; do
  command -v $tool >/dev/null || { echo "$tool missing: the cross-compiled project is not checked"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
expected="greeting Main menu|sprite 6 0x00 0x1a 0x0d 0x0a 0xff 0x80|font 8 0x18 0x3c 0x66 0x66 0x7e 0x66 0x66 0x00|done|"

generators=("Unix Makefiles")
if command -v ninja >/dev/null; then generators+=(Ninja); else echo "ninja missing: its builds are not checked"; fi
for generator in "${generators[@]}"; do
  for way in find_package add_subdirectory installed; do
    name="$way-${generator// /_}"
    case $way in
      find_package) hexroll=(-DCMAKE_PREFIX_PATH="$work/prefix") ;;
      add_subdirectory) hexroll=(-DHEXROLL_SOURCE="$source") ;;
      installed) hexroll=(-DHEXROLL_SOURCE="$source" -DHEXROLL_EXECUTABLE="$work/prefix/bin/hexroll") ;;
    esac
    cp -r "$source/tests/consumer" "$work/$name"
    project="$work/$name/avr" out="$work/$name/build"
    cmake -S "$project" -B "$out" -G "$generator" -DCMAKE_TOOLCHAIN_FILE="$project/avr-gcc.cmake" "${hexroll[@]}" \
      > "$work/$name.log" 2>&1 || { cat "$work/$name.log"; fail "$name: configuring failed"; }
    CMAKE_BUILD_PARALLEL_LEVEL=4 cmake --build "$out" --parallel 4 >> "$work/$name.log" 2>&1 \
      || { cat "$work/$name.log"; fail "$name: building failed"; }
    if [ $way = add_subdirectory ]; then
      "$out/hexroll/host/hexroll" --version >/dev/null || fail "$name: hexroll was not built for the host"
    elif [ -e "$out/hexroll/host" ]; then
      fail "$name: hexroll was built though HEXROLL_EXECUTABLE names it"
    fi
    lines=$(timeout 60 simavr -m atmega2560 -f 16000000 "$out/firmware.elf" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' \
      | sed -n 's/\.$//p' | tr '\n' '|')
    [ "$lines" = "$expected" ] || fail "$name: the firmware reported $lines"
    cmake --build "$out" > "$work/$name.again.log" 2>&1 || { cat "$work/$name.again.log"; fail "$name: rebuilding failed"; }
    if grep -E "hexroll: (sprite|font)|Building C object" "$work/$name.again.log"; then
      fail "$name: an unchanged project generated or compiled again"
    fi
  done
done
echo "the avr-gcc project built its blobs with ${generators[*]}, through find_package and add_subdirectory"
