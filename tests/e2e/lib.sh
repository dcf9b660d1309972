# Shared rig of the end-to-end tests: the built program in a private tmux server at 80x25, driven
# with send-keys and read with capture-pane. Source it; $1 of the test is the build directory.
set -euo pipefail

BUILD_DIR=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
PONTECALC="$BUILD_DIR/pontecalc"
FXSIM="$BUILD_DIR/fxsim"
TMUX_SOCKET="pontecalc-e2e-$$"
WORK=$(mktemp -d /tmp/pontecalc-e2e-XXXXXX)
export TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8

tmux_() { tmux -L "$TMUX_SOCKET" -f /dev/null "$@"; }

cleanup() {
    tmux_ kill-server >/dev/null 2>&1 || true
    jobs -p | xargs -r kill >/dev/null 2>&1 || true
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- screen ---" >&2
    screen_text >&2 || true
    exit 1
}

# Starts a shell command in a fresh 80x25 pane. The pane stays after the command ends, and the
# command's exit status lands in $WORK/status.
start_pane() {
    tmux_ kill-server >/dev/null 2>&1 || true
    rm -f "$WORK/status"
    tmux_ new-session -d -x 80 -y 25 -e TERM=tmux-256color -e LANG=C.UTF-8 \
        "cd '$WORK'; $*; echo \$? > '$WORK/status'; sleep 600"
    tmux_ set-option -g remain-on-exit on >/dev/null
}

screen_text() { tmux_ capture-pane -p; }
screen_colours() { tmux_ capture-pane -p -e; }
keys() { tmux_ send-keys "$@"; }
# Types literal text (no key names).
type_text() { tmux_ send-keys -l "$1"; }

# Waits until the screen holds the text (a grep -F pattern), up to $2 seconds (default 5).
wait_for() {
    local text=$1 limit=${2:-5} waited=0
    while ! screen_text | grep -qF -- "$text"; do
        sleep 0.05
        waited=$((waited + 1))
        [ "$waited" -lt $((limit * 20)) ] || fail "timed out waiting for: $text"
    done
}

# Waits for the program's exit status and prints it.
wait_status() {
    local waited=0
    while [ ! -s "$WORK/status" ]; do
        sleep 0.05
        waited=$((waited + 1))
        [ "$waited" -lt 100 ] || fail "the program did not end"
    done
    cat "$WORK/status"
}

# The text of one screen row (1-25).
row() { screen_text | sed -n "${1}p"; }
