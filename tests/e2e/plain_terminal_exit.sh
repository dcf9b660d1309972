#!/usr/bin/env bash
# On a terminal that has no separate screen for full-screen programs (the Linux console), the
# normal end leaves the screen cleared instead of the menu.
. "$(dirname "$0")/lib.sh"

start_pane "TERM=linux '$PONTECALC' '$WORK'"
wait_for "Seleziona:"
quit_program
[ "$(wait_status)" = 0 ] || fail "exit status $(cat "$WORK/status")"
screen_lacks "Seleziona" || fail "the menu stayed on the screen after the end"
screen_lacks "Pontecalc" || fail "the menu's title stayed on the screen after the end"
echo "plain_terminal_exit: ok"
