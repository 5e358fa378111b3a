#!/usr/bin/env bash
# Makes the packages of a build with CPack and checks what they hold:
#   package_test.sh BUILD_DIR linux SOURCE_DIR     a .tar.gz and a .deb: the program, the
#                                                  compressed man page, the licence, the
#                                                  CMake package; lintian
#   package_test.sh BUILD_DIR windows SOURCE_DIR   a .zip with hexroll.exe, LICENSE.txt and
#                                                  hexroll.txt at its top level, CR LF text
set -euo pipefail
build=$1 kind=$2 source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null

expect() {  # expect LISTING PATH...
  local listing=$1; shift
  for path in "$@"; do
    grep -qx "$path" "$listing" || { echo "package lacks $path:"; cat "$listing"; exit 1; }
  done
}
if [ "$kind" = windows ]; then
  zip=$(ls "$work"/*.zip)
  python3 -m zipfile -l "$zip" | awk 'NR > 1 {print $1}' > "$work/zip.txt"
  expect "$work/zip.txt" hexroll.exe LICENSE.txt hexroll.txt
  mkdir "$work/unpacked" && python3 -m zipfile -e "$zip" "$work/unpacked"
  for text in LICENSE.txt hexroll.txt; do
    file="$work/unpacked/$text"
    if grep -q $'[^\r]$' "$file" || ! grep -q $'\r$' "$file"; then echo "$text has lines without CR LF"; exit 1; fi
  done
  grep -q "Permission is hereby granted" "$work/unpacked/LICENSE.txt"
  grep -q "INPUT FORMAT" "$work/unpacked/hexroll.txt"
  if grep -q $'\b' "$work/unpacked/hexroll.txt"; then echo "hexroll.txt has overstrikes"; exit 1; fi
  # The README's IAR recipe runs the program from where the .zip, unpacked into
  # tools\hexroll of the project, puts it.
  recipe=$(grep -F '$PROJ_DIR$\tools\hexroll\' "$source/README.md" | head -1)
  [ -n "$recipe" ] || { echo "README has no IAR recipe"; exit 1; }
  exe=$(printf '%s' "$recipe" | sed -n 's/^"\$PROJ_DIR\$\\tools\\hexroll\\\([^"]*\)".*/\1/p')
  grep -qx "$exe" "$work/zip.txt" || { echo "the IAR recipe runs $exe, which the .zip lacks"; exit 1; }
  # Self-contained: the exe imports nothing but Windows' own DLLs.
  if command -v x86_64-w64-mingw32-objdump >/dev/null; then
    imports=$(x86_64-w64-mingw32-objdump -p "$build/hexroll.exe" | awk '/DLL Name:/ {print $3}' | sort | tr '\n' ' ')
    for dll in $imports; do
      case "$dll" in KERNEL32.dll|msvcrt.dll|ADVAPI32.dll|USER32.dll|api-ms-win-*) ;;
        *) echo "hexroll.exe needs $dll beside it"; exit 1 ;; esac
    done
  fi
  echo "made $(basename "$zip")"
else
  tar -tzf "$work"/*.tar.gz | sed 's|^[^/]*/||' > "$work/tgz.txt"
  cmake_package="hexrollConfig.cmake hexrollConfigVersion.cmake hexrollTargets.cmake hexroll_add_blob.cmake"
  expect "$work/tgz.txt" bin/hexroll share/man/man1/hexroll.1.gz share/doc/hexroll/LICENSE \
    $(for file in $cmake_package; do echo lib/cmake/hexroll/$file; done)
  deb=$(ls "$work"/*.deb)
  dpkg-deb -c "$deb" | awk '{print $6}' > "$work/deb.txt"
  expect "$work/deb.txt" ./usr/bin/hexroll ./usr/share/man/man1/hexroll.1.gz ./usr/share/doc/hexroll/copyright \
    ./usr/share/doc/hexroll/LICENSE ./usr/share/doc/hexroll/changelog.gz \
    $(for file in $cmake_package; do echo ./usr/lib/cmake/hexroll/$file; done)
  dpkg-deb -x "$deb" "$work/root"
  head -1 "$work/root/usr/share/doc/hexroll/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'
  grep -q "^License: Expat" "$work/root/usr/share/doc/hexroll/copyright"
  gzip -t "$work/root/usr/share/man/man1/hexroll.1.gz"
  # The packaged tool runs, and needs only the C library.
  printf '0x01 0x02\n' > "$work/in.hex"
  "$work/root/usr/bin/hexroll" "$work/in.hex" "$work/out.c" | grep -qx "Size: 2 bytes."
  if dpkg-deb -f "$deb" Depends | grep -q "libstdc++"; then echo "the .deb depends on libstdc++"; exit 1; fi
  # Its CMake package finds the packaged tool wherever the tree is unpacked.
  mkdir "$work/finder"
  printf '%s\n' 'cmake_minimum_required(VERSION 3.16)' 'project(finder NONE)' 'find_package(hexroll 1.1 REQUIRED)' \
    'get_target_property(tool hexroll::hexroll LOCATION)' 'message(STATUS "hexroll: ${tool}")' \
    'if(NOT COMMAND hexroll_add_blob)' '  message(FATAL_ERROR "no hexroll_add_blob")' 'endif()' \
    > "$work/finder/CMakeLists.txt"
  cmake -S "$work/finder" -B "$work/finder/build" -DCMAKE_PREFIX_PATH="$work/root/usr" > "$work/finder.log" 2>&1 \
    || { cat "$work/finder.log"; echo "find_package(hexroll) failed on the .deb's files"; exit 1; }
  grep -qxF -- "-- hexroll: $work/root/usr/bin/hexroll" "$work/finder.log" \
    || { cat "$work/finder.log"; echo "the .deb's CMake package names another hexroll"; exit 1; }
  if command -v lintian >/dev/null; then
    # Errors and warnings fail the test; lintian's notes and pedantic tags do not.
    lintian --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1 || true
    if grep -E '^[EW]: ' "$work/lintian.txt"; then echo "lintian reports the above"; exit 1; fi
  else
    echo "lintian missing: the .deb is not checked"
  fi
  echo "made $(basename "$work"/*.tar.gz) and $(basename "$deb")"
fi
