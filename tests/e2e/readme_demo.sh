#!/usr/bin/env bash
# The README's way of trying R and T without a calculator: fxsim under a fixed link name.
. "$(dirname "$0")/lib.sh"

line="$WORK/fxline"
"$FXSIM" send --bytes 10,20,30,13,255 --link "$line" > "$WORK/send.log" 2>&1 &
sender=$!
wait_until 5 "fxsim made no link" test -L "$line"

start_pane "PONTECALC_PORT='$line' '$PONTECALC' '$WORK'"
wait_for "Seleziona:"
keys r 0
wait_for "Chiama file"
type_text DEMO
keys Enter
wait_for " 0 : DEMO"
wait "$sender" || fail "fxsim send: $(tail -1 "$WORK/send.log")"

"$FXSIM" receive --raw "$WORK/back.bin" --link "$line" > "$WORK/receive.log" 2>&1 &
receiver=$!
wait_until 5 "fxsim receive did not start" grep -q "ready to receive" "$WORK/receive.log"
keys t 0
wait_for "Transmissione finita"
keys Enter  # the line closes after the key pause
wait "$receiver" || fail "fxsim receive: $(tail -1 "$WORK/receive.log")"
[ "$(od -An -tu1 "$WORK/back.bin" | tr -s ' ')" = " 10 20 30 13 255" ] || fail "sent back: $(od -An -tu1 "$WORK/back.bin")"
[ ! -e "$line" ] || fail "the link outlived fxsim"
quit_program
[ "$(wait_status)" = 0 ] || fail "exit status"
echo "readme_demo: ok"
