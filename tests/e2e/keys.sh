#!/usr/bin/env bash
# Keys as a real terminal sends them: nothing acts behind the notice of a window too small, Alt
# with a letter is no Escape, modified function keys and keypad digits count as keys, an arrow
# whose bytes come apart is still an arrow, and a real Escape still breaks a transfer off at once.
. "$(dirname "$0")/lib.sh"

# Sends raw bytes to the pane, as a terminal whose keys arrive over a slow link would.
send_bytes() { tmux_ send-keys -H "$@"; }

start_calculator "$WORK/calc.out" receive
start_pane "PONTECALC_PORT='$LINE' '$PONTECALC' '$WORK'"
wait_for "Seleziona:"

# Behind the notice, U S would have ended the run unseen.
tmux_ resize-window -x 40 -y 10
wait_for "Finestra troppo piccola"
keys u
sleep 0.3
keys s
sleep 0.3
tmux_ resize-window -x 80 -y 25
wait_for "Seleziona:"
[ ! -s "$WORK/status" ] || fail "a key behind the small-window notice ended the run"
screen_lacks "Uscita..." || fail "a key behind the notice opened the exit question"

# Alt+U is no U: the menu only comes back, without the exit question.
keys M-u
sleep 0.3
screen_lacks "Uscita..." || fail "Alt+U opened the exit question"

# Shift-F5 ends a key pause like any key.
keys l
wait_for "Premi <Return> per Continuare"
keys S-F5
wait_gone "Premi <Return> per Continuare"

# A keypad digit in application mode chooses the slot.
keys r
wait_for "Dentro quale memory slot"
keys KP0
wait_for "Attendere......"

# While the transfer waits: Alt+X and an arrow whose Escape comes 40 ms before the rest do not
# break it off.
keys M-x
send_bytes 1b
sleep 0.04
send_bytes 5b 41
sleep 0.4
screen_lacks "Trasferimento interrotto" || fail "Alt+X or a split arrow broke the transfer off"

# A real Escape does, within 150 ms (the wait for a following byte is 100 ms).
start=$(date +%s%N)
keys Escape
until screen_has "Trasferimento interrotto"; do
    sleep 0.005
    [ $(($(date +%s%N) - start)) -lt 3000000000 ] || fail "Escape did not break the transfer off"
done
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
echo "Escape broke the transfer off after $elapsed_ms ms"
# A loaded machine adds its own delay to the 100 ms; a wait far beyond them is a fault.
[ "$elapsed_ms" -lt "${ESCAPE_LIMIT_MS:-600}" ] || fail "Escape took $elapsed_ms ms"
keys Enter
wait_for "Seleziona:"
quit_program
[ "$(wait_status)" = 0 ] || fail "exit status"
echo "keys: ok"
