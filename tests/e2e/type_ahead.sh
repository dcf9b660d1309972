#!/usr/bin/env bash
# Keys typed while a transfer waits for the calculator answer nothing that comes after: Enter, U
# and S typed at "Attendere......" neither name the program nor quit with the slots unsaved, an
# Enter typed there does not dismiss the message of a line that then breaks, and one typed while
# T repeats its start byte does not dismiss the calculator's refusal.
. "$(dirname "$0")/lib.sh"

printf ' 2 \r\n 7 \r\n 8 \r\n 0 \r\n' >"$WORK/PROG.fxp"
start_calculator "$WORK/send.out" send --bytes 10,20,30 --send-after 1500
start_pane "PONTECALC_PORT='$LINE' '$PONTECALC' '$WORK'"
wait_for "Seleziona:"
load_into 1 PROG

keys r
wait_for "Dentro quale memory slot"
keys 0
wait_for "Attendere......"
keys Enter u s
wait_for "Chiama file" 10
sleep 0.3
screen_has "Chiama file" || fail "a key typed during the wait answered the name question"
type_text NEW
keys Enter
wait_for " 0 : NEW"
screen_has " 1 : PROG" || fail "slot 1 lost"
[ ! -s "$WORK/status" ] || fail "the program ended"
expect_calculator_done receive "$WORK/send.out"

start_calculator "$WORK/cut.out" send --bytes 1,2,3 --send-after 1500 --hang-up-after 1
keys r
wait_for "Dentro quale memory slot"
keys 2
wait_for "Attendere......"
keys Enter
wait_for "ERRORE: linea" 10
sleep 0.3
screen_has "Premi <Return> per Continuare" || fail "an Enter typed during the wait dismissed the error"
keys Enter
wait_gone "ERRORE: linea"

# T to a calculator that listens late and then refuses: an Enter typed while the start byte is
# repeated does not dismiss the refusal.
start_calculator "$WORK/refuse.out" receive --listen-after 1200 --refuse-header 24
keys t
wait_for "Da quale memory slot"
keys 1
sleep 0.3
keys Enter
wait_for "La Fx ha rifiutato il programma." 10
sleep 0.3
screen_has "Premi <Return> per Continuare" ||
    fail "an Enter typed while T repeated its start byte dismissed the refusal"
expect_calculator_done refusal "$WORK/refuse.out"
keys Enter
wait_gone "La Fx ha rifiutato"
quit_program
[ "$(wait_status)" = 0 ] || fail "exit status"
echo "type_ahead: ok"
