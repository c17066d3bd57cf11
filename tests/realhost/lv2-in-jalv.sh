#!/bin/sh
# The LV2 bundle in a third-party host: jalv on a JACK server with the dummy backend, played by a
# JACK MIDI sequencer, its output recorded to a WAV that must sound at the pitch of the note.
#   lv2-in-jalv.sh BUNDLE PLUGIN_URI
set -eu
LV2_FOLDER=$(dirname "$1")
PLUGIN_URI=$2
. "$(dirname "$0")/jack-session.sh"

require_tools jackd jack_wait jack_lsp jack_connect jack_midiseq jack_rec jalv

start_jack

# jalv reads commands from its standard input; a pipe held open keeps it from reading an end.
mkfifo "$WORK_DIR/jalv-input"
exec 3<>"$WORK_DIR/jalv-input"
LV2_PATH="$LV2_FOLDER" jalv -x -n zorvane "$PLUGIN_URI" <"$WORK_DIR/jalv-input" >"$WORK_DIR/jalv.log" 2>&1 &
remember $!

LEFT=$(wait_for_port '^zorvane:audio_out_1$' 20) || fail "jalv did not load the plug-in"
RIGHT=$(wait_for_port '^zorvane:audio_out_2$' 5) || fail "no right output"
MIDI_IN=$(wait_for_port '^zorvane:(in|control|lv2_events_in|events_in|midi_in)' 5) \
    || MIDI_IN=$(timeout 5 jack_lsp -t 2>/dev/null | grep -B1 'midi' | grep '^zorvane:' | head -n 1)
[ -n "$MIDI_IN" ] || fail "the plug-in shows no MIDI input"

# A4 (note 69, 440 Hz), held for most of each second and repeated.
jack_midiseq notes $SAMPLE_RATE 0 69 40000 >"$WORK_DIR/midiseq.log" 2>&1 &
remember $!
SEQ_OUT=$(wait_for_port '^notes:out$' 10) || fail "the MIDI sequencer did not start"
jack_connect "$SEQ_OUT" "$MIDI_IN" || fail "could not connect the sequencer to $MIDI_IN"

record "$WORK_DIR/jalv.wav" 4 "$LEFT" "$RIGHT"
check_pitch "$WORK_DIR/jalv.wav" 440
log "jalv played the LV2 bundle: notes in, pitch out"
