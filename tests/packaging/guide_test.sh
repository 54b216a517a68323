#!/usr/bin/env bash
# The user guide shows exactly the pictures its folder holds: each one it names, in any of its
# languages, is a PNG there, and each PNG there is named (scripts/screenshot makes them all in one
# run).
# Usage: guide_test.sh <guide folder>
set -uo pipefail
cd "$1" || exit 1
named=$(grep -ho '([a-z0-9-]*\.png)' index*.md | tr -d '()' | sort -u)
held=$(ls -- *.png 2>/dev/null | sort)
[ -n "$named" ] || { echo "the guide names no picture"; exit 1; }
status=0
for picture in $named; do
    file -b "$picture" 2>/dev/null | grep -q '^PNG image data' || { echo "named but not a picture here: $picture"; status=1; }
done
for picture in $held; do
    grep -qx -- "$picture" <<<"$named" || { echo "held but never shown: $picture"; status=1; }
done
exit $status
