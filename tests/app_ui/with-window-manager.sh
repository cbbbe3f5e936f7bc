#!/usr/bin/env bash
# Runs one test of the application's tests in a real window under a window
# manager on a virtual display, once at each screen size given:
# with-window-manager.sh PROGRAM FILTER SIZE... (SIZE as 1280x800).
# Skipped (77) without xvfb-run or the window manager.
set -euo pipefail
program=$1 filter=$2
shift 2
for tool in xvfb-run openbox; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
# The window manager reads its settings from an empty folder of its own, so
# that a developer's own configuration of it does not place the windows.
wm_settings=$(mktemp -d)
trap 'rm -rf "$wm_settings"' EXIT
status=0
for size in "$@"; do
  echo "== $size under a window manager"
  xvfb-run -a -s "-screen 0 ${size}x24" /bin/sh -c '
    XDG_CONFIG_HOME=$3 openbox >/dev/null 2>&1 &
    wm=$!
    # The manager has taken the display when it has set its name on the root window.
    for i in $(seq 50); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      sleep 0.1
    done
    ZEL_TEST_SCREEN=$2 QT_QPA_PLATFORM=xcb "$0" --gtest_filter="$1"
    rc=$?
    kill $wm 2>/dev/null
    exit $rc' "$program" "$filter" "$size" "$wm_settings" || status=1
done
exit $status
