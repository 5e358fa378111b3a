#!/usr/bin/env bash
# Installs the Debian packages that building and testing hexroll needs, only those
# that are missing, without the packages they merely recommend. Needs root (or
# password-less sudo) only when something is missing.
#
# HEXROLL_SKIP_INSTALL=1 installs nothing and only says what is missing. Where apt-get
# is missing, or installing fails, it says which tools are missing and ends well, so
# that tools/check.sh runs the checks whose tools are there; in CI (CI=true) a failed
# install fails.
set -euo pipefail

# package, then the file or command that shows it is there, one pair a line.
rows=(
  "cmake cmake" "g++ g++" "make make" "python3 python3"                 # build and tests
  "libgtest-dev /usr/include/gtest/gtest.h" "libgmock-dev /usr/include/gmock/gmock.h"
  "ninja-build ninja"                                                   # the CMake package's test with Ninja
  "clang clang++" "clang-tidy clang-tidy" "clang-format clang-format"   # sanitizers, fuzzer, static analysis
  "cppcheck cppcheck"
  "xxd xxd" "time /usr/bin/time" "srecord srec_cat"                     # benchmark peers, memory accounting, the firmware readers' peer
  "g++-mingw-w64-x86-64 x86_64-w64-mingw32-g++" "wine64 wine" "wine wine"  # the Windows build and running it
  "g++-aarch64-linux-gnu aarch64-linux-gnu-g++" "qemu-user qemu-aarch64"     # a 64-bit Arm build (NEON) and running it
  "groff-base groff" "gzip gzip"                                        # the man page: checked, compressed, rendered as text
  "gcc-avr avr-gcc" "avr-libc /usr/lib/avr/include/avr/io.h" "binutils-avr avr-objcopy"  # --from c against AVR's types
  "simavr simavr"                                                       # blobs for avr-gcc and their CRCs checked on an AVR
  "libstb-dev /usr/include/stb/stb_image.h" "python3-pil /usr/lib/python3/dist-packages/PIL"  # images: the decoder, the model
  "lintian lintian" "dpkg-dev dpkg-shlibdeps"                           # checking the .deb, its library dependencies
)
present() {  # present FILE-OR-COMMAND
  case $1 in /*) [ -e "$1" ] ;; *) command -v "$1" >/dev/null ;; esac
}

missing=() missing_tools=()
have_dpkg=no
command -v dpkg-query >/dev/null && have_dpkg=yes
for row in "${rows[@]}"; do
  read -r package tool <<< "$row"
  if [ $have_dpkg = yes ]; then
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" && continue
  else
    present "$tool" && continue
  fi
  missing+=("$package") missing_tools+=("$tool")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# What goes without: the checks that need these tools are skipped.
without() {
  echo "install-deps: $1; missing: ${missing_tools[*]} (Debian packages: ${missing[*]})."
  echo "install-deps: the checks that need them are skipped."
  if [ "${CI:-}" = true ]; then exit 1; fi
  exit 0
}
if [ "${HEXROLL_SKIP_INSTALL:-}" = 1 ]; then without "HEXROLL_SKIP_INSTALL=1, nothing installed"; fi
command -v apt-get >/dev/null || without "no apt-get here, nothing installed"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null && sudo -n true 2>/dev/null || without "not root and no password-less sudo, nothing installed"
  sudo=(sudo -n)
fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq || without "apt-get update failed"
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" || without "apt-get install failed"
