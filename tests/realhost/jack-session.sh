# Shared by the real-host checks (sourced): a private JACK server on the dummy backend, processes
# that are always cleaned up, port waits, recording and the pitch check.
# Every process started here is remembered by its id and ended by that id on exit.

SAMPLE_RATE=48000
PERIOD=512
STARTED_PIDS=""
WORK_DIR=$(mktemp -d /tmp/zorvane-realhost-XXXXXX)
HERE=$(cd "$(dirname "$0")" && pwd)

# A server of our own, found by name, so a user's JACK server is never touched.
export JACK_DEFAULT_SERVER="zorvane-check-$$"
export JACK_NO_AUDIO_RESERVATION=1
export JACK_NO_START_SERVER=1

log() { echo "[$(basename "$0")] $*" >&2; }

remember() { STARTED_PIDS="$STARTED_PIDS $1"; }

cleanup() {
    status=$?
    for pid in $STARTED_PIDS; do
        kill "$pid" 2>/dev/null || true
    done
    sleep 0.3
    for pid in $STARTED_PIDS; do
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [ "$status" -ne 0 ] && [ -d "$WORK_DIR" ]; then
        for f in "$WORK_DIR"/*.log; do
            [ -f "$f" ] && { log "--- $(basename "$f")"; tail -n 20 "$f" >&2; }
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
