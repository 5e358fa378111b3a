#!/usr/bin/env bash
# Makes the packages of a build with CPack and checks what they hold:
#   package_test.sh BUILD_DIR linux     a .tar.gz and a .deb with bin/hexroll and the man page
#   package_test.sh BUILD_DIR windows   a .zip with bin/hexroll.exe and the man page
set -euo pipefail
build=$1 kind=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null

expect() {  # expect LISTING PATH...
  local listing=$1; shift
  for path in "$@"; do
    grep -q "$path\$" "$listing" || { echo "package lacks $path:"; cat "$listing"; exit 1; }
  done
}
if [ "$kind" = windows ]; then
  zip=$(ls "$work"/*.zip)
  python3 -m zipfile -l "$zip" | awk '{print $1}' > "$work/zip.txt"
  expect "$work/zip.txt" bin/hexroll.exe share/man/man1/hexroll.1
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
  tar -tzf "$work"/*.tar.gz > "$work/tgz.txt"
  expect "$work/tgz.txt" bin/hexroll share/man/man1/hexroll.1
  deb=$(ls "$work"/*.deb)
  dpkg-deb -c "$deb" | awk '{print $6}' > "$work/deb.txt"
  expect "$work/deb.txt" ./usr/bin/hexroll ./usr/share/man/man1/hexroll.1
  # The packaged tool runs.
  dpkg-deb -x "$deb" "$work/root"
  printf '0x01 0x02\n' > "$work/in.hex"
  "$work/root/usr/bin/hexroll" "$work/in.hex" "$work/out.c" | grep -qx "Size: 2 bytes."
  echo "made $(basename "$work"/*.tar.gz) and $(basename "$deb")"
fi
