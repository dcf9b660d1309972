#!/usr/bin/env bash
# A save that runs into the file size limit ends in a message and the menu, not in a killed
# program: the slot and the old file stay as they were.
. "$(dirname "$0")/lib.sh"

{
    printf ' 400 \r\n'
    for i in $(seq 0 400); do printf ' %d \r\n' $((i % 256)); done
} > "$WORK/PROG.fxp"
cp "$WORK/PROG.fxp" "$WORK/before.fxp"

start_pane "ulimit -f 1; '$PONTECALC' '$WORK'"
wait_for "Seleziona:"
keys c 0
wait_for "Filename to Load"
type_text PROG
keys Enter
wait_for " 0 : PROG"
keys s 0
wait_for "Premi <Return> per Continuare"
screen_text | grep -qF "ERRORE: " || fail "no error line"
screen_text | grep -qF "File too large" || fail "the reason is not shown"
keys Enter
wait_for " 0 : PROG"
cmp -s "$WORK/PROG.fxp" "$WORK/before.fxp" || fail "the old file changed"
[ -z "$(find "$WORK" -name '*.tmp')" ] || fail "a temporary file was left"
quit_program
[ "$(wait_status)" = 0 ] || fail "exit status $(cat "$WORK/status")"
echo "save_size_limit: ok"
