#!/usr/bin/env bash
# A terminal that cannot put the cursor on a cell (TERM=dumb) is refused at start, with one line
# on standard error and status 1, before any key could act unseen.
. "$(dirname "$0")/lib.sh"

start_pane "TERM=dumb '$PONTECALC' '$WORK' 2> '$WORK/stderr'"
[ "$(wait_status)" = 1 ] || fail "exit status $(cat "$WORK/status")"
grep -qF "non sa posizionare il cursore (TERM=dumb)" "$WORK/stderr" || fail "stderr: $(cat "$WORK/stderr")"
[ "$(wc -l < "$WORK/stderr")" = 1 ] || fail "more than one line on stderr"
echo "dumb_terminal: ok"
