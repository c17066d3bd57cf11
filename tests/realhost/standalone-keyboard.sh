#!/bin/sh
# The standalone application on a JACK server with the dummy backend, under a virtual display,
# played from the computer keyboard (key presses sent to its window); its output is recorded to a
# WAV that must sound at the pitch of the key's note.
#   standalone-keyboard.sh STANDALONE_BINARY
set -eu
STANDALONE=$1

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a "$0" "$@"
fi

. "$(dirname "$0")/jack-session.sh"
require_tools jackd jack_wait jack_lsp jack_rec xdotool

start_jack

# Standalone settings in the private home choose JACK, so the app plays into our server.
mkdir -p "$HOME/.config"
cat >"$HOME/.config/Zorvane Zaderav.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system" audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>
  </VALUE>
</PROPERTIES>
XML

"$STANDALONE" >"$WORK_DIR/standalone.log" 2>&1 &
APP=$!
remember $APP

WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name 'Zorvane Zaderav' | head -n 1) || true
[ -n "$WINDOW" ] || fail "the standalone window did not appear"

# Gives the window the keyboard focus and checks that it has it (there is no window manager).
focus_window() {
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        timeout 5 xdotool windowfocus "$WINDOW" 2>/dev/null || true
        [ "$(timeout 5 xdotool getwindowfocus 2>/dev/null)" = "$WINDOW" ] && return 0
        sleep 0.3
    done
    return 1
}

# The editor gives its keyboard the focus shortly after it opens. The window is activated only
# after that, as a slow window manager would: typing must play all the same.
sleep 1
focus_window || fail "the window does not take the keyboard focus"

LEFT=$(wait_for_port '^Zorvane Zaderav:out_1$' 30) || fail "the standalone app did not open its JACK outputs"
RIGHT=$(wait_for_port '^Zorvane Zaderav:out_2$' 5) || fail "no right output"

# Key H plays note 69 (A4, 440 Hz) in the starting octave; it is held while the recording runs.
play_and_record() {
    focus_window || fail "the window does not take the keyboard focus"
    record "$WORK_DIR/standalone.wav" 4 "$LEFT" "$RIGHT" &
    recorder=$!
    sleep 0.5
    timeout 5 xdotool keydown h
    sleep 2.5
    timeout 5 xdotool keyup h
    wait "$recorder" || fail "recording failed"
}

sleep 1
play_and_record
if ! /usr/bin/python3 "$HERE/pitch.py" "$WORK_DIR/standalone.wav" 440; then
    # A key press can be lost while the app is still settling its window; one more try.
    log "no note on the first try (app running: $(kill -0 $APP 2>/dev/null && echo yes || echo no)," \
        "focus on $(xdotool getwindowfocus 2>/dev/null), window $WINDOW); pressing the key again"
    timeout 5 jack_lsp -c >&2 || true
    play_and_record
    check_pitch "$WORK_DIR/standalone.wav" 440
fi
log "the standalone app played from the computer keyboard: key in, pitch out"
