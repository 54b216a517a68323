#!/usr/bin/env bash
# The main window's icon reaches the X server: servoprog sets it once the first frame is painted.
# Usage (on an X server, such as xvfb-run's): window_icon_test.sh <servoprog>
set -uo pipefail
# On the X server, whatever platform the tests' environment names.
unset QT_QPA_PLATFORM
SERVOPROG_HISTORY=off "$1" --simulate >/dev/null 2>&1 &
program=$!
trap 'kill $program 2>/dev/null; wait $program 2>/dev/null' EXIT
# Polled: the window and then its icon appear when the program has got that far.
for _ in $(seq 1 300); do
  window=$(xwininfo -root -tree 2>/dev/null | grep -E '"Program Software( \([0-9]+\))?": \("servoprog"' | awk '{print $1; exit}')
  if [ -n "$window" ] && xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -q 'Icon ('; then
    exit 0
  fi
  kill -0 $program 2>/dev/null || { echo "servoprog ended before its window had an icon"; exit 1; }
  sleep 0.1
done
echo "servoprog's window has no icon after 30 s"
exit 1
