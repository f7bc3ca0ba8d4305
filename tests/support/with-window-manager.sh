#!/usr/bin/env bash
# Runs a command on the current X display with a small window manager, as on a desktop:
# it gives every window the whole screen, the way tiling and full-screen managers do.
set -u
matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null' EXIT
for _ in $(seq 1 40); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.1
done
"$@"
