#!/usr/bin/env bash
# Two servoprog windows on one X server, as the window manager sees them: each gets its icon (set
# once its first frame is painted), and the second one's title says which one it is.
# Usage (on an X server, such as xvfb-run's): window_titles_test.sh <servoprog>
set -uo pipefail
# On the X server, whatever platform the tests' environment names.
unset QT_QPA_PLATFORM
export SERVOPROG_HISTORY=off
# The windows' slots apart from those of programs that other tests run at the same time.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
programs=()
trap 'kill "${programs[@]}" 2>/dev/null; wait; rm -rf "$XDG_RUNTIME_DIR"' EXIT

# Polled: servoprog's window titled exactly $1 appears, and then its icon.
window_with_icon() {
  local window
  for _ in $(seq 1 300); do
    window=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$1\": (\"servoprog\"" | awk '{print $1; exit}')
    [ -n "$window" ] && xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -q '^_NET_WM_ICON(CARDINAL)' && return 0
    sleep 0.1
  done
  echo "no servoprog window titled \"$1\" with an icon after 30 s; servoprog's windows:"
  xwininfo -root -tree | grep servoprog
  return 1
}

"$1" --simulate >/dev/null 2>&1 &
programs+=($!)
window_with_icon "Program Software" || exit 1
"$1" --simulate >/dev/null 2>&1 &
programs+=($!)
window_with_icon "Program Software (2)" || exit 1
