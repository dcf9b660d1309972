#!/usr/bin/env bash
# Every way out gives the terminal back: a termination signal from outside ends the run through
# the one restore path, and a crash still shows as a crash, on a restored terminal. A crash goes
# on to the handler that was there before: in a sanitizer build its report shows and it aborts.
. "$(dirname "$0")/lib.sh"

check_signal() {
    local signal=$1 status=$2
    start_pane "echo SHELL-SCREEN; '$PONTECALC' '$WORK'"
    wait_for "Seleziona:"
    pkill "-$signal" -xf "$PONTECALC $WORK" || fail "no program to signal"
    local got
    got=$(wait_status)
    # The sanitizer's own handler takes a crash over, reports and ends the run with the status it
    # is set up for; its report can push the shell's line up into the pane's history.
    if [ "$got" != "$status" ] && tmux_ capture-pane -p -S - | grep -qF "AddressSanitizer: $signal"; then
        got=$status
        tmux_ capture-pane -p -S - | grep -qF SHELL-SCREEN || fail "$signal: no shell screen"
    else
        wait_for SHELL-SCREEN
    fi
    [ "$got" = "$status" ] || fail "$signal: status $got"
    screen_text | grep -qF "Seleziona" && fail "$signal: the terminal was not given back"
    return 0
}

check_signal TERM 143
check_signal HUP 129
check_signal INT 130
check_signal SEGV 139
check_signal QUIT 131
check_signal USR1 138

# Ctrl-C typed at the menu is a key, not a signal: the program goes on.
start_pane "'$PONTECALC' '$WORK'"
wait_for "Seleziona:"
keys C-c
sleep 0.3
[ ! -s "$WORK/status" ] || fail "Ctrl-C ended the program"
keys u s
[ "$(wait_status)" = 0 ] || fail "exit after Ctrl-C"
echo "signals: ok"
