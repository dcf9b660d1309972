#!/usr/bin/env bash
# A program comes in from the simulated calculator with R, is saved, and goes back out with T:
# the calculator gets the same bytes it sent and the saved file holds them too. Then a cable
# pulled in the middle of a block ends in a message and the menu, with the slot untouched.
. "$(dirname "$0")/lib.sh"

mkdir "$WORK/disk"

program="$WORK/program.fxp"
line_test_program "$program"

# Saves slot 3 with S and waits until the file is there and the menu is back.
save_slot_3() {
    rm -f "$WORK/disk/PROG.fxp"
    keys s
    wait_for "Da quale memory slot"
    keys 3
    wait_for_file "$WORK/disk/PROG.fxp"
    wait_for "Seleziona:"
}

start_calculator "$WORK/send.out" send --file "$program" --slot 3
start_pane "PONTECALC_PORT='$LINE' '$PONTECALC' '$WORK/disk'"
wait_for "Seleziona:"
receive_into 3 PROG
expect_calculator_done receive "$WORK/send.out"

save_slot_3
cmp "$program" "$WORK/disk/PROG.fxp" || fail "the saved file differs from what was sent"

start_calculator "$WORK/receive.out" receive --output "$WORK/back.fxp" --raw "$WORK/back.bin"
keys t
wait_for "Da quale memory slot"
keys 3
wait_for "Transmissione finita"
keys Enter
expect_calculator_done transmit "$WORK/receive.out"
cmp "$program" "$WORK/back.fxp" || fail "the calculator got other bytes back"
[ "$(stat -c %s "$WORK/back.bin")" = 300 ] || fail "the block is not 300 bytes"
grep -qF "sent     3A 50 34 00 01 2C" "$WORK/receive.out" && fail "the header came from the sender"
grep -qF "received 3A 50 34 00 01 2C" "$WORK/receive.out" || fail "header of slot 3, 300 bytes"

# The cable goes in the middle of the block: 1 + 1 + 40 + 1 bytes, then 100 of the block.
start_calculator "$WORK/pulled.out" send --random 1000 --hang-up-after 143
wait_for "Seleziona:"
keys r
wait_for "Dentro quale memory slot"
keys 3
wait_for "Sovrascrivi"
keys s
wait_for "interrotta"
screen_text | grep -qF "ERRORE: linea $LINE interrotta" || fail "no message naming the line"
expect_calculator_done hang-up "$WORK/pulled.out"
keys Enter
wait_for " 3 : PROG"
save_slot_3
cmp "$program" "$WORK/disk/PROG.fxp" || fail "the slot changed although the transfer failed"

quit_program
[ "$(wait_status)" = 0 ] || fail "exit status"
echo "link_roundtrip: ok"
