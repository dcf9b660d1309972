#!/usr/bin/env bash
# A program received from the simulated calculator is saved with S, listed with L and loaded with
# C into another slot; saving that slot gives the same file, byte for byte, as the calculator's
# program. A bad file is then refused with one error line and the menu, the slot kept.
. "$(dirname "$0")/lib.sh"

mkdir "$WORK/disk"
# What the calculator sends, as the program file the save must write: L, the L values, and 0 for
# the index L that a receive never fills.
program="$WORK/program.fxp"
{
    printf ' 200 \r\n'
    for ((i = 0; i < 200; i++)); do printf ' %d \r\n' $(((i * 53 + 7) % 256)); done
    printf ' 0 \r\n'
} >"$program"

start_calculator "$WORK/send.out" send --file "$program" --slot 2 --quiet
start_pane "PONTECALC_PORT='$LINE' '$PONTECALC' '$WORK/disk'"
wait_for "Seleziona:"
receive_into 2 CALC
expect_calculator_done receive "$WORK/send.out"

keys s
wait_for "Da quale memory slot"
keys 2
wait_for_file "$WORK/disk/CALC.fxp"
cmp "$program" "$WORK/disk/CALC.fxp" || fail "the saved file differs from the program sent"
ls -A "$WORK/disk" | grep -qv '^CALC\.fxp$' && fail "the save left another file: $(ls -A "$WORK/disk")"

printf 'x\r\n' >"$WORK/disk/notes.txt"
cp "$program" "$WORK/disk/OLD.FXP"
keys l
wait_for "Premi <Return> per Continuare"
[ "$(row 14)" = "    CALC.fxp       OLD.FXP" ] || fail "list row: '$(row 14)'"
[ "$(row 15)" = "    2 file" ] || fail "count row: '$(row 15)'"
keys Enter
wait_gone "2 file"
wait_for "Seleziona:"

mv "$WORK/disk/CALC.fxp" "$WORK/first.fxp"
cp "$WORK/first.fxp" "$WORK/disk/CALC.fxp"
load_into 5 CALC
rm "$WORK/disk/CALC.fxp"
keys s
wait_for "Da quale memory slot"
keys 5
wait_for_file "$WORK/disk/CALC.fxp"
cmp "$WORK/first.fxp" "$WORK/disk/CALC.fxp" || fail "saving the loaded slot gave another file"

printf ' 3 \r\n 1 \r\n oops \r\n' >"$WORK/disk/BAD.fxp"
keys c
wait_for "Dentro quale memory slot"
keys 5
wait_for "Sovrascrivi"
keys y
wait_for "Filename to Load"
type_text BAD
keys Enter
wait_for "ERRORE: BAD.fxp, riga 3: il valore oops non"
keys Enter
wait_gone "ERRORE"
wait_for "Seleziona:"
screen_text | grep -qF " 5 : CALC" || fail "the slot lost its program"

keys u
wait_for "Uscire"
keys s
[ "$(wait_status)" = 0 ] || fail "the program did not end normally"
echo "files round trip: ok"
