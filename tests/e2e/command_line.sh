#!/usr/bin/env bash
# The command line: --help and --version answer on standard output without taking a terminal;
# after "--" a directory named like an option is the working directory, as is any other word.
. "$(dirname "$0")/lib.sh"

help=$("$PONTECALC" --help </dev/null) || fail "--help: exit status $?"
grep -qF "uso: pontecalc [--] [DIRECTORY]" <<<"$help" || fail "--help: $help"
grep -qF -- "--version" <<<"$help" || fail "--help does not name --version: $help"
version=$("$PONTECALC" --version </dev/null) || fail "--version: exit status $?"
grep -qxE "pontecalc [0-9]+\.[0-9]+(\.[0-9]+)?" <<<"$version" || fail "--version: $version"
if "$PONTECALC" --version >/dev/full 2>"$WORK/stderr"; then
    fail "--version into a full disk ended well"
fi
grep -qF "pontecalc: impossibile scrivere" "$WORK/stderr" || fail "full disk: $(cat "$WORK/stderr")"

mkdir -- "$WORK/-x"
cp "$(dirname "$0")/../data/fxp/ok-commas.fxp" "$WORK/-x/DENTRO.fxp"
start_pane "'$PONTECALC' -- -x"
wait_for "Seleziona:"
keys l
wait_for "Premi <Return> per Continuare"
screen_has "DENTRO.fxp" || fail "-- -x: the files of -x are not listed"
keys Enter
wait_for "Seleziona:"
keys u
wait_for "Uscire"
keys s
[ "$(wait_status)" = 0 ] || fail "-- -x: exit status $(cat "$WORK/status")"

# Any other word, one like an option too, is still a directory.
start_pane "'$PONTECALC' --nessuna 2> '$WORK/stderr'"
[ "$(wait_status)" = 1 ] || fail "--nessuna: exit status $(cat "$WORK/status")"
grep -qF "impossibile entrare nella directory --nessuna" "$WORK/stderr" ||
    fail "--nessuna: stderr $(cat "$WORK/stderr")"

echo "command_line: ok"
