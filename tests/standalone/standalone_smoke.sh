#!/usr/bin/env bash
# Smoke test of the standalone program on a virtual X display: it starts without
# an audio device, opens its window titled "Vellodrin", stays up, closes through
# the window manager as a user's close button would, exits with 0 and leaves its
# settings file behind. Every wait is bounded, so a hang fails instead of blocking.
#
# Needs: xvfb-run and xauth (xvfb, xauth), xwininfo (x11-utils), wmctrl,
# matchbox-window-manager.
set -u

program=${1:?usage: standalone_smoke.sh PATH_TO_PROGRAM}

if [[ ${1:-} == --inner ]]; then
    program=$2
    log=$3

    # Runs under with-window-manager.sh, as on a desktop: the close request goes through it.
    trap '[[ -n ${app:-} ]] && kill -9 "$app" 2>/dev/null' EXIT

    "$program" >"$log" 2>&1 &
    app=$!

    window=
    for _ in $(seq 1 80); do
        window=$(xwininfo -root -tree 2>/dev/null | awk '/ "Vellodrin": /{ print $1; exit }')
        [[ -n $window ]] && break
        kill -0 "$app" 2>/dev/null || break
        sleep 0.25
    done

    if [[ -z $window ]]; then
        echo "FAIL: no window titled \"Vellodrin\" appeared"
        kill -0 "$app" 2>/dev/null || echo "the program ended early"
        exit 1
    fi
    echo "window $window titled \"Vellodrin\" is up"

    # Long enough for the first timer ticks (the MIDI-input opener runs at 500 ms).
    sleep 1.5
    if ! kill -0 "$app" 2>/dev/null; then
        wait "$app"
        echo "FAIL: the program ended by itself with status $?"
        exit 1
    fi

    if ! wmctrl -i -c "$window"; then
        echo "FAIL: the window manager did not take the close request"
        exit 1
    fi

    for _ in $(seq 1 60); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.25
    done

    if kill -0 "$app" 2>/dev/null; then
        echo "FAIL: the program did not quit within 15 s of the close request"
        exit 1
    fi

    wait "$app"
    status=$?
    app=
    echo "the program quit with status $status"
    exit "$status"
fi

for tool in xvfb-run xauth xwininfo wmctrl matchbox-window-manager timeout; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FAIL: $tool is not installed (scripts/setup-debian.sh installs it)"
        exit 1
    fi
done

[[ -x $program ]] || { echo "FAIL: no program at $program"; exit 1; }

# A fresh HOME, so the program's settings land in a folder of the test's own.
home=$(mktemp -d /tmp/vellodrin-standalone-XXXXXX)
log="$home/program.log"
trap 'rm -rf "$home"' EXIT
export HOME=$home
unset XDG_CONFIG_HOME
export JACK_NO_START_SERVER=1

timeout -k 5 60 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    bash "$(dirname "$0")/../support/with-window-manager.sh" bash "$0" --inner "$program" "$log"
status=$?

if ((status != 0)); then
    ((status == 124)) && echo "FAIL: the run took longer than 60 s"
    echo "--- program output ---"
    cat "$log" 2>/dev/null
    exit 1
fi

settings="$home/.config/Vellodrin/Vellodrin.settings"
if [[ ! -f $settings ]]; then
    echo "FAIL: no settings file at ~/.config/Vellodrin/Vellodrin.settings after quitting"
    exit 1
fi

for key in audioSetup shouldMuteInput filterState windowX windowY; do
    if ! grep -q "name=\"$key\"" "$settings"; then
        echo "FAIL: the settings file has no \"$key\""
        cat "$settings"
        exit 1
    fi
done

echo "standalone smoke test passed"
