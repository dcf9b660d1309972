#!/usr/bin/env bash
# A window smaller than 80x25 shows a notice; growing it repaints the screen.
. "$(dirname "$0")/lib.sh"

start_pane "'$PONTECALC' '$WORK'"
wait_for "Seleziona:"
tmux_ resize-window -x 60 -y 20
wait_for "Finestra troppo piccola"
tmux_ resize-window -x 80 -y 25
wait_for "Seleziona:"
[ "$(row 1)" = "                        Pontecalc" ] || fail "not repainted: $(row 1)"
screen_text | grep -qF "Finestra troppo piccola" && fail "the notice stayed"
quit_program
[ "$(wait_status)" = 0 ] || fail "exit status"
echo "resize: ok"
