#!/bin/sh
# Writes a gzipped manual page of a program from its --help and --version with help2man:
#   make_man.sh PROGRAM OUTPUT.1.gz "one-line description" [with-commands]
# With "with-commands" every command's own --help (tessarion-cli COMMAND --help) becomes a
# sub-section of COMMANDS.
set -eu
program=$1 output=$2 description=$3 commands=${4:-}
# The page indents the help by 7 columns: the program wraps it to fit 80 all the same.
export COLUMNS=72
include=$(mktemp)
trap 'rm -f "$include" "$include.1"' EXIT
if [ "$commands" = with-commands ]; then
  echo "[COMMANDS]" > "$include"
  for c in $("$program" --help | sed -n '/^commands:/,/^$/{s/^  \([a-z][a-z-]*\) .*/\1/p}'); do
    echo ".SS $c" >> "$include"
    echo ".nf" >> "$include"
    # groff: a backslash is written \e; a line starting with "." or "'" is protected with \&.
    "$program" "$c" --help | sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/" >> "$include"
    echo ".fi" >> "$include"
  done
fi
if [ -s "$include" ]; then
  help2man --no-info --name="$description" --include="$include" "$program" > "$include.1"
else
  help2man --no-info --name="$description" "$program" > "$include.1"
fi
gzip -9n < "$include.1" > "$output"
