# Shared by the real-host checks (sourced): a private JACK server on the dummy backend, processes
# that are always cleaned up, port waits, recording and the pitch check.
# Every process started here is remembered by its id and ended by that id on exit.

SAMPLE_RATE=48000
PERIOD=512
STARTED_PIDS=""
WORK_DIR=$(mktemp -d /tmp/zorvane-realhost-XXXXXX)
HERE=$(cd "$(dirname "$0")" && pwd)

# A server of our own, found by name, so a user's JACK server is never touched. The name is fixed
# per check (JACK keeps a small table of server names, and a name used again takes its old slot).
export JACK_DEFAULT_SERVER="zorvane-check-$(basename "$0" .sh)"
export JACK_NO_AUDIO_RESERVATION=1
export JACK_NO_START_SERVER=1

# The hosts and the app see a home of their own, never the real one.
export HOME="$WORK_DIR/home"
mkdir -p "$HOME"
# Their user presets and trash, which follow the data folder, stay inside that home too.
unset XDG_DATA_HOME

log() { echo "[$(basename "$0")] $*" >&2; }

remember() { STARTED_PIDS="$STARTED_PIDS $1"; }

# stop PID: asks politely, waits up to five seconds, then insists.
stop() {
    kill "$1" 2>/dev/null || return 0
    for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25; do
        kill -0 "$1" 2>/dev/null || { wait "$1" 2>/dev/null || true; return 0; }
        sleep 0.2
    done
    kill -9 "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Clients first and the server last, so the server can take its name out of JACK's table.
cleanup() {
    status=$?
    reversed=""
    for pid in $STARTED_PIDS; do reversed="$pid $reversed"; done
    for pid in $reversed; do stop "$pid"; done
    if [ "$status" -ne 0 ] && [ -d "$WORK_DIR" ]; then
        for f in "$WORK_DIR"/*.log; do
            [ -f "$f" ] && { log "--- $(basename "$f")"; grep -v -e XRun -e ProcessGraph "$f" | tail -n 20 >&2; }
        done
    fi
    rm -rf "$WORK_DIR"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() { log "FAILED: $*"; exit 1; }

require_tools() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (scripts/install-deps.sh installs it)"
    done
}

# Synchronous mode: the server waits for every client each cycle (up to the timeout), so a machine
# busy with other work slows the session down instead of dropping audio.
start_jack() {
    jackd --no-realtime --sync --timeout 4000 -n "$JACK_DEFAULT_SERVER" \
        -d dummy -r "$SAMPLE_RATE" -p "$PERIOD" >"$WORK_DIR/jackd.log" 2>&1 &
    remember $!
    timeout 15 jack_wait -w -t 10 >/dev/null 2>&1 || fail "the JACK server did not start"
}

# wait_for_port REGEX SECONDS: prints the first port whose name matches.
wait_for_port() {
    deadline=$(( $(date +%s) + $2 ))
    while [ "$(date +%s)" -le "$deadline" ]; do
        port=$(timeout 5 jack_lsp 2>/dev/null | grep -E "$1" | head -n 1 || true)
        if [ -n "$port" ]; then
            echo "$port"
            return 0
        fi
        sleep 0.2
    done
    return 1
}

# record FILE SECONDS PORT...: jack_rec connects itself to the ports it records.
record() {
    file=$1; seconds=$2; shift 2
    timeout $((seconds + 15)) jack_rec -f "$file" -d "$seconds" -b 16 "$@" >"$WORK_DIR/jack_rec.log" 2>&1 \
        || fail "recording failed"
}

# check_pitch FILE HZ: the loudest stretch of the recording must sound at this pitch.
check_pitch() {
    /usr/bin/python3 "$HERE/pitch.py" "$1" "$2" || fail "the recording does not hold the notes"
}
