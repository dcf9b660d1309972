#!/usr/bin/env bash
# Unpacks the Debian package into a temporary root and checks what a user would get from it: the
# control fields, every program and page in its place, each program's --help and its --version
# naming the package's version, and every manual page formatting without a warning.
#   tests/package/package_test.sh PACKAGE.deb
set -euo pipefail
deb=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

dpkg-deb -x "$deb" "$root"
version=$(dpkg-deb -f "$deb" Version)
[ "$(dpkg-deb -f "$deb" Package)" = pontecalc ] || fail "package name"
[ "$(basename "$deb")" = "pontecalc_${version}_$(dpkg-deb -f "$deb" Architecture).deb" ] \
    || fail "file name $(basename "$deb") does not carry the version $version"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "section"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libncursesw6; do
    [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
dpkg-deb -f "$deb" Description | grep -q . || fail "no description"

for file in usr/bin/pontecalc usr/bin/fxsim usr/share/man/man1/pontecalc.1.gz \
    usr/share/man/man1/fxsim.1.gz usr/share/doc/pontecalc/README.md usr/share/doc/pontecalc/LICENSE; do
    [ -f "$root/$file" ] || fail "$file is not in the package"
done

# The programs that take --help and --version (fxp when it is built); the menu program speaks
# Italian ("uso:"), the others English.
options_programs=(pontecalc fxsim)
[ -e "$root/usr/bin/fxp" ] && options_programs+=(fxp)
for program in "${options_programs[@]}"; do
    answer=$("$root/usr/bin/$program" --version </dev/null 2>&1) \
        || fail "$program --version ended with $?"
    [ "$answer" = "$program $version" ] || fail "$program --version said '$answer'"
    answer=$("$root/usr/bin/$program" --help </dev/null 2>&1) || fail "$program --help ended with $?"
    [[ "$answer" == "usage: $program"* || "$answer" == "uso: $program"* ]] || fail "$program --help said '${answer:0:60}'"
done

for page in "$root"/usr/share/man/man1/*; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page failed"
    [ -z "$warnings" ] || fail "man -l $(basename "$page"): $warnings"
    MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q '^NAME' || fail "$(basename "$page") has no NAME"
done

[ "$failures" = 0 ] || exit 1
echo "package test: $(basename "$deb") good"
