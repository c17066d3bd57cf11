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

# A private home whose standalone settings choose JACK, so the app plays into our server.
export HOME="$WORK_DIR/home"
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
remember $!

LEFT=$(wait_for_port '^Zorvane Zaderav:out_1$' 30) || fail "the standalone app did not open its JACK outputs"
RIGHT=$(wait_for_port '^Zorvane Zaderav:out_2$' 5) || fail "no right output"

WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name 'Zorvane Zaderav' | head -n 1) || true
[ -n "$WINDOW" ] || fail "the standalone window did not appear"
timeout 10 xdotool windowfocus "$WINDOW" || fail "could not focus the window"
sleep 1

# Key H plays note 69 (A4, 440 Hz) in the starting octave; it is held while the recording runs.
record "$WORK_DIR/standalone.wav" 4 "$LEFT" "$RIGHT" &
RECORDER=$!
sleep 0.5
timeout 5 xdotool keydown h
sleep 2.5
timeout 5 xdotool keyup h
wait "$RECORDER" || fail "recording failed"

check_pitch "$WORK_DIR/standalone.wav" 440
log "the standalone app played from the computer keyboard: key in, pitch out"
