#!/usr/bin/env bash
# Installs the Debian packages that building and testing hexroll needs, only those
# that are missing. Needs root (or password-less sudo) only when something is missing.
set -euo pipefail

packages=(
  cmake g++ make libgtest-dev libgmock-dev python3   # build and tests
  ninja-build                                         # the CMake package's test with Ninja
  clang clang-tidy clang-format cppcheck              # sanitizers, fuzzer, static analysis
  xxd time srecord                                    # benchmark peers, memory accounting, the firmware readers' peer
  g++-mingw-w64-x86-64 wine64 wine                    # the Windows build and running it
  g++-aarch64-linux-gnu qemu-user                     # a 64-bit Arm build (NEON) and running it
  groff-base gzip                                     # the man page: checked, compressed, rendered as text
  gcc-avr avr-libc binutils-avr                       # --from c checked against a compiler with AVR's types
  simavr                                              # blobs for avr-gcc and their CRCs checked on an AVR
  lintian dpkg-dev                                    # checking the .deb, its library dependencies
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo -n)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${missing[@]}"
