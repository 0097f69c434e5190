#!/bin/sh
# Converts a UTF-8 text file with LF line ends into Shift-JIS (code page 932) with CR LF line ends.
set -e
mkdir -p "$(dirname "$2")"
iconv -f UTF-8 -t CP932 "$1" | sed 's/$/\r/' > "$2.tmp"
mv "$2.tmp" "$2"
