#!/usr/bin/env bash
# On a terminal of eight colours the bright PC colours show as bold: the menu's light green on
# blue is bold green on blue.
. "$(dirname "$0")/lib.sh"

start_pane "TERM=screen '$PONTECALC' '$WORK'"
wait_for "Seleziona:"
screen_colours | sed -n 1p | grep -q $'\e\\[1m\e\\[32m\e\\[44m' ||
    fail "not bold green on blue: $(screen_colours | sed -n 1p | cat -v)"
quit_program
[ "$(wait_status)" = 0 ] || fail "exit status"
echo "eight_colours: ok"
