#!/usr/bin/env bash
# A program received from the simulated calculator is saved with S, listed with L and loaded with
# C into another slot; saving that slot gives the same file, byte for byte, as the calculator's
# program. A bad file is then refused with one error line and the menu, the slot kept.
. "$(dirname "$0")/lib.sh"

mkdir "$WORK/disk"
LINE="$WORK/line"

# Waits until a file exists (a save renames it into place whole), up to 5 seconds.
wait_for_file() {
    local waited=0
    while [ ! -e "$1" ]; do
        sleep 0.05
        waited=$((waited + 1))
        [ "$waited" -lt 100 ] || fail "no file $1"
    done
}

# Waits until the screen no longer holds the text, up to 5 seconds.
wait_gone() {
    local waited=0
    while screen_text | grep -qF -- "$1"; do
        sleep 0.05
        waited=$((waited + 1))
        [ "$waited" -lt 100 ] || fail "still on the screen: $1"
    done
}

# What the calculator sends, as the program file the save must write: L, the L values, and 0 for
# the index L that a receive never fills.
program="$WORK/program.fxp"
{
    printf ' 200 \r\n'
    for ((i = 0; i < 200; i++)); do printf ' %d \r\n' $(((i * 53 + 7) % 256)); done
    printf ' 0 \r\n'
} >"$program"

"$FXSIM" send --file "$program" --slot 2 --timeout 60 --quiet >"$WORK/send.out" 2>&1 &
calculator=$!
waited=0
while [ ! -s "$WORK/send.out" ]; do
    sleep 0.05
    waited=$((waited + 1))
    [ "$waited" -lt 100 ] || fail "the simulator did not start"
done
ln -sfn "$(head -1 "$WORK/send.out")" "$LINE"

start_pane "PONTECALC_PORT='$LINE' '$PONTECALC' '$WORK/disk'"
wait_for "Seleziona:"
keys r
wait_for "Dentro quale memory slot"
keys 2
wait_for "Chiama file"
type_text CALC
keys Enter
wait_for " 2 : CALC"
status=0
wait "$calculator" || status=$?
[ "$status" = 0 ] || fail "receive: $(tail -1 "$WORK/send.out")"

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
keys c
wait_for "Dentro quale memory slot"
keys 5
wait_for "Filename to Load"
type_text CALC
keys Enter
wait_for " 5 : CALC"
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
