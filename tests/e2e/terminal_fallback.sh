#!/usr/bin/env bash
# A terminal whose description is not installed, or no TERM at all: the program takes
# xterm-256color instead, the menu works, and one line on standard error says so after the end.
. "$(dirname "$0")/lib.sh"

# Only the system's own database is searched: no TERMINFO, an empty private TERMINFO_DIRS, a home
# without .terminfo. Where the system holds kitty's description, a name no database has is used.
mkdir "$WORK/terminfo" "$WORK/disk"
lookup="TERMINFO_DIRS='$WORK/terminfo' HOME='$WORK'"
unknown=xterm-kitty
if eval "env -u TERMINFO $lookup infocmp '$unknown'" >/dev/null 2>&1; then
    echo "the system has a description of $unknown: pontecalc-no-such-terminal stands in" >&2
    unknown=pontecalc-no-such-terminal
fi

check_run() {
    local term_setting=$1 said=$2
    # env takes its -u options before the settings.
    start_pane "env -u TERMINFO $term_setting $lookup '$PONTECALC' '$WORK/disk' 2> '$WORK/stderr'"
    wait_for "Seleziona:"
    screen_has "(R)icevi un programma dal Calcolatore" || fail "$term_setting: no menu"
    keys u
    wait_for "Uscire"
    keys s
    [ "$(wait_status)" = 0 ] || fail "$term_setting: exit status $(cat "$WORK/status")"
    [ "$(cat "$WORK/stderr")" = "pontecalc: $said" ] ||
        fail "$term_setting: stderr: $(cat "$WORK/stderr")"
}

check_run "TERM=$unknown" "terminale $unknown sconosciuto: usato xterm-256color"
check_run "-u TERM" "TERM non impostato: usato xterm-256color"

# With no terminal description at all (the system's databases hidden in a mount namespace of its
# own, which needs root), the program ends at the start with its message and status 1.
mkdir "$WORK/no-terminfo"
cat > "$WORK/without-terminfo" <<HIDE
for database in /etc/terminfo /lib/terminfo /usr/lib/terminfo /usr/share/terminfo; do
    if [ -d "\$database" ]; then mount --bind '$WORK/no-terminfo' "\$database" || exit 99; fi
done
exec "\$@"
HIDE
if [ "$(id -u)" = 0 ] &&
    ! unshare -m sh "$WORK/without-terminfo" infocmp vt100 >/dev/null 2>&1 &&
    unshare -m sh "$WORK/without-terminfo" true 2>/dev/null; then
    start_pane "env -u TERMINFO TERM=$unknown $lookup unshare -m sh '$WORK/without-terminfo'" \
        "'$PONTECALC' '$WORK/disk' 2> '$WORK/stderr'"
    [ "$(wait_status)" = 1 ] || fail "no terminfo: exit status $(cat "$WORK/status")"
    grep -qxF "pontecalc: terminale non utilizzabile (TERM non riconosciuto?)" "$WORK/stderr" ||
        fail "no terminfo: stderr: $(cat "$WORK/stderr")"
else
    echo "terminal_fallback: the run without any terminfo skipped (needs root and unshare -m)"
fi

echo "terminal_fallback: ok"
