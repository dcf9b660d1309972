#!/usr/bin/env bash
# Every way out gives the terminal back: each signal whose default action ends the process ends
# the run out of the alternate screen with echo on, a termination request through the one restore
# path, a crash as a crash, on a restored terminal. A crash goes on to the handler that was there
# before: in a sanitizer build its report shows and it aborts.
. "$(dirname "$0")/lib.sh"

check_signal() {
    local signal=$1 number
    number=$(kill -l "$1")  # pkill has no name for some of them
    local status=$((128 + number))
    rm -f "$WORK/stty"
    start_pane "echo SHELL-SCREEN; '$PONTECALC' '$WORK'; s=\$?; stty -a > '$WORK/stty'; (exit \$s)"
    wait_for "Seleziona:"
    pkill --signal "$number" -xf "$PONTECALC $WORK" || fail "no program to signal"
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
    grep -Eq '(^| )echo( |$)' "$WORK/stty" || fail "$signal: echo is off: $(cat "$WORK/stty")"
    return 0
}

# Those that end the process, then those that dump core.
for signal in HUP INT USR1 USR2 PIPE ALRM TERM STKFLT VTALRM PROF IO PWR RTMIN RTMAX \
    QUIT ILL TRAP ABRT BUS FPE SEGV SYS XCPU; do
    check_signal "$signal"
done

# Ctrl-C typed at the menu is a key, not a signal: the program goes on.
start_pane "'$PONTECALC' '$WORK'"
wait_for "Seleziona:"
keys C-c
sleep 0.3
[ ! -s "$WORK/status" ] || fail "Ctrl-C ended the program"
quit_program
[ "$(wait_status)" = 0 ] || fail "exit after Ctrl-C"
echo "signals: ok"
