#!/usr/bin/env bash
# The file commands as an ordinary user (the tests run as root, who may write anything): a save
# never replaces a file the user may not write, and saves through a symbolic link to the file it
# points to; C lists what it can and still opens a file by name in a directory it may not list;
# a file with a UTF-8 byte-order mark loads; L pages a list of 3000 files.
. "$(dirname "$0")/lib.sh"

if [ "$(id -u)" != 0 ]; then
    echo "files_as_user: skipped (it takes root to become an ordinary user)"
    exit 0
fi
command -v setpriv >/dev/null || fail "setpriv is missing (util-linux)"
# The build directory may lie where the ordinary user cannot reach it: the user runs a copy.
chmod 755 "$WORK"
cp "$PONTECALC" "$WORK/pontecalc"
chmod 755 "$WORK/pontecalc"
as_user() { echo "setpriv --reuid=nobody --regid=nogroup --clear-groups $*"; }

mkdir "$WORK/user" "$WORK/user/altrove" "$WORK/hidden"
printf '\xef\xbb\xbf 2 \r\n 7 \r\n 8 \r\n 0 \r\n' >"$WORK/user/BOM.fxp"
printf '3\n1\n2\n3\n0\n' >"$WORK/user/altrove/VERO.fxp"
ln -s altrove/VERO.fxp "$WORK/user/LINK.fxp"
printf '3\n9\n9\n9\n0\n' >"$WORK/user/ROOT.fxp"
chmod 644 "$WORK/user/ROOT.fxp"  # root's own, readable by all
chown -R nobody:nogroup "$WORK/user"
chown root:root "$WORK/user/ROOT.fxp"
cp "$WORK/user/BOM.fxp" "$WORK/hidden/PROG.fxp"
chmod 755 "$WORK/hidden/PROG.fxp"
chmod 711 "$WORK/hidden"  # may be entered, not listed

save() {  # slot
    keys s
    wait_for "Da quale memory slot"
    keys "$1"
}

start_pane "$(as_user "'$WORK/pontecalc' '$WORK/user'")"
wait_for "Seleziona:"
load_from 0 BOM
wait_for " 0 : BOM"

# A read-only file of another owner in the user's own directory: refused, left as it was.
load_from 1 ROOT
wait_for " 1 : ROOT"
save 1
wait_for "ERRORE: impossibile creare ROOT.fxp: Permission denied"
[ "$(stat -c %U "$WORK/user/ROOT.fxp")" = root ] || fail "the read-only file changed owner"
[ "$(cat "$WORK/user/ROOT.fxp")" = "$(printf '3\n9\n9\n9\n0')" ] || fail "the read-only file changed"
keys Enter
wait_for "Seleziona:"

# Through the link: the link stays, the file it points to gets the program.
load_from 2 LINK
wait_for " 2 : LINK"
save 2
wait_until 5 "the link's target was not saved" grep -q ' 3 ' "$WORK/user/altrove/VERO.fxp"
[ -L "$WORK/user/LINK.fxp" ] || fail "the link was replaced by a file"
quit_program
[ "$(wait_status)" = 0 ] || fail "exit status"

# A directory that may be entered but not listed: the listing's problem, then the name prompt.
start_pane "$(as_user "'$WORK/pontecalc' '$WORK/hidden'")"
wait_for "Seleziona:"
keys c
wait_for "Dentro quale memory slot"
keys 3
wait_for "Filename to Load"
screen_has "    impossibile leggere la directory di lavoro: Permission denied" ||
    fail "no line for the listing's problem"
type_text PROG
keys Enter
wait_for " 3 : PROG"
quit_program
[ "$(wait_status)" = 0 ] || fail "exit status"

# 3000 files: L stops after each screenful; the count comes at the end.
mkdir "$WORK/many"
(cd "$WORK/many" && for i in $(seq -w 1 3000); do : >"F$i.fxp"; done)
start_pane "'$PONTECALC' '$WORK/many'"
wait_for "Seleziona:"
keys l
wait_for "Premi <Return> per Continuare"
screen_has "F0001.fxp" || fail "the first page does not show the first file"
pages=1
page_changed() { [ "$(screen_text)" != "$before" ]; }
until screen_has "3000 file"; do
    before=$(screen_text)
    keys Enter
    wait_until 5 "the next page did not come" page_changed
    pages=$((pages + 1))
    [ "$pages" -le 40 ] || fail "no count after 40 pages"
done
[ "$pages" -ge 27 ] || fail "only $pages pages for 600 rows"
keys Enter
wait_for "Seleziona:"
quit_program
[ "$(wait_status)" = 0 ] || fail "exit status"
echo "files_as_user: ok"
