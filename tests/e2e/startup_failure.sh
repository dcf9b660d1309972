#!/usr/bin/env bash
# A directory on the command line that does not exist: nothing is created, the terminal is
# given back, one line on standard error names the directory, and the exit status is 1.
. "$(dirname "$0")/lib.sh"

start_pane "'$PONTECALC' '$WORK/missing' 2> '$WORK/stderr'"
[ "$(wait_status)" = 1 ] || fail "exit status $(cat "$WORK/status")"
[ ! -e "$WORK/missing" ] || fail "the directory was created"
grep -qF "$WORK/missing: No such file or directory" "$WORK/stderr" || fail "stderr: $(cat "$WORK/stderr")"
[ "$(wc -l < "$WORK/stderr")" = 1 ] || fail "more than one line on stderr"

echo "startup_failure: ok"
