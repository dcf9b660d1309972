#!/usr/bin/env bash
# A program received from the simulated calculator is listed with V: its commands and the
# calculator's symbols reach a UTF-8 terminal as the right characters, the checksum byte unlisted.
. "$(dirname "$0")/lib.sh"

mkdir "$WORK/disk"

# A²+B÷π | Σx²≤1≥2 | Y¥3 - Disp - | √9° | END, and the sender's checksum 'Q' last.
block="65,139,43,66,185,208,13, 143,16,49,18,50,13, 89,92,51,12, 134,57,156,13, 255, 81"
start_calculator "$WORK/send.out" send --bytes "${block// /}" --slot 2 --quiet
start_pane "PONTECALC_PORT='$LINE' '$PONTECALC' '$WORK/disk'"
wait_for "Seleziona:"
receive_into 2 SIMBOLI
expect_calculator_done receive "$WORK/send.out"

keys v
wait_for "Da quale memory slot"
keys 2
wait_for "Premi <Return> quando sei pronto"

prompt=$(screen_text | grep -nF "Da quale memory slot" | cut -d: -f1)
expected=(
    "A²+B÷π"
    "Σx²≤1≥2"
    "Y¥3 - Disp -"
    "√9°"
    ""
    "END"
    ""
    "Premi <Return> quando sei pronto"
)
for i in "${!expected[@]}"; do
    actual=$(row $((prompt + 1 + i)) | sed 's/ *$//')
    [ "$actual" = "${expected[$i]}" ] || fail "listing line $((i + 1)): '$actual', not '${expected[$i]}'"
done
screen_text | grep -qF "Q" && fail "the checksum byte was listed"

keys Enter
wait_for "Seleziona:"
screen_text | grep -qF "Visualizza Programma" && fail "the menu did not come back"
keys u
wait_for "Uscire"
keys s
[ "$(wait_status)" = 0 ] || fail "the program did not end normally"
echo "listing view: ok"
