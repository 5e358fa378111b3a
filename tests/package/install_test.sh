#!/usr/bin/env bash
# Installs a build into a fresh prefix and runs the installed tool on the example;
# checks that the installed man page renders without a warning, and that each message
# in its DIAGNOSTICS stands as an entry of its own.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -x "$work/prefix/bin/hexroll" || { echo "bin/hexroll not installed"; exit 1; }
test -f "$work/prefix/share/man/man1/hexroll.1.gz" || { echo "share/man/man1/hexroll.1.gz not installed"; exit 1; }
test -f "$work/prefix/share/doc/hexroll/LICENSE" || { echo "share/doc/hexroll/LICENSE not installed"; exit 1; }
man="$work/man.1"
gzip -dc "$work/prefix/share/man/man1/hexroll.1.gz" > "$man"
grep -q "^\.TH HEXROLL 1 .*\"hexroll $("$work/prefix/bin/hexroll" --version | cut -d' ' -f2)\"" "$man" \
  || { echo "the man page names another version than hexroll --version"; exit 1; }

(cd "$work" && "$work/prefix/bin/hexroll" "$source/examples/glyphs.hex" glyphs.c) > "$work/stdout"
cmp "$work/glyphs.c" "$source/examples/glyphs.c"
test "$(cat "$work/stdout")" = "Size: 32 bytes."

if command -v groff >/dev/null; then
  groff -man -ww -z "$man" 2> "$work/groff.err"
  if [ -s "$work/groff.err" ]; then echo "man page warnings:"; cat "$work/groff.err"; exit 1; fi
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "INPUT FORMAT" OUTPUT "EXIT STATUS" DIAGNOSTICS \
                 "BUILD INTEGRATION" EXAMPLE; do
    grep -q "^\.SH \"\?$section\"\?$" "$man" || { echo "man page lacks $section"; exit 1; }
  done
  # Rendered, a message that lost its .TP or .TQ runs into the text before it or
  # stands indented as a description: every one must start at the entries' margin.
  groff -man -Tascii -P-cbou "$man" > "$work/man.txt"
  python3 - "$work/man.txt" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
section = text[text.index("\nDIAGNOSTICS\n"):text.index("\nBUILD INTEGRATION\n")]
message = r"(An\s+exception\s+occured:|\S+:\s+warning:)"  # wherever it stands
usage = r"\s*hexroll:\s"  # at a line's start (the text quotes some in passing)
bad = [line for line in section.splitlines()
       if (re.search(message, line) or re.match(usage, line))
       and not re.match(r" {7}(" + message + "|hexroll:)", line)]
if bad or "occured" not in section:
    sys.exit("man page: messages out of place in DIAGNOSTICS:\n" + "\n".join(bad))
PY
else
  echo "groff missing: man page not rendered"
fi
echo "installed and ran $work/prefix/bin/hexroll"
