#!/usr/bin/env bash
# Runs a test program on a private Xvfb screen with Qt's X11 platform, for
# tests that have to see what a real X server shows.
set -euo pipefail
dir=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
# -displayfd: the server picks a free display number and writes it once it
# takes connections, so parallel tests never race for one.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 200); do
    [ -s "$dir/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
[ -s "$dir/display" ] || { echo "Xvfb did not answer" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$dir/display")" QT_QPA_PLATFORM=xcb
"$@"
