#!/usr/bin/env bash
# A program without a controlling terminal (so no SIGHUP reaches it) whose terminal goes away
# while it waits for the calculator: the run ends with status 3 and the line is released.
. "$(dirname "$0")/lib.sh"

start_calculator "$WORK/calc.out" receive
start_pane "setsid sh -c \"PONTECALC_PORT='$LINE' '$PONTECALC' '$WORK'; echo \\\$? > '$WORK/lost-status'\""
wait_for "Seleziona:"
keys r
wait_for "Dentro quale memory slot"
keys 0
wait_for "Attendere......"
flock -n -x "$LINE" true && fail "the line is not locked while the transfer waits"
tmux_ kill-server
wait_until 5 "the program outlived its terminal" test -s "$WORK/lost-status"
[ "$(cat "$WORK/lost-status")" = 3 ] || fail "exit status $(cat "$WORK/lost-status")"
flock -n -x "$LINE" true || fail "the line is still held"
echo "lost_terminal: ok"
