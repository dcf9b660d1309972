#!/usr/bin/env bash
# The Windows zip as a user unpacks it: the programs, the README and the licence in one folder,
# each program linked statically (it asks only for Windows' own DLLs) and answering --version
# under wine with the version of its name. Run by scripts/test-windows, inside its wine prefix.
#   tests/platform/windows/package_test.sh PATH/TO/scripts/package-windows
set -euo pipefail
package_windows=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

zip=$(bash "$package_windows" "$work/pontecalc.zip")
(cd "$work" && cmake -E tar xf "$zip")
folders=("$work"/pontecalc-*-windows-x64)
folder=${folders[0]}
[ -d "$folder" ] || { echo "FAIL: the zip holds no pontecalc-VERSION-windows-x64 folder" >&2; exit 1; }
version=${folder##*/pontecalc-}
version=${version%-windows-x64}

for file in pontecalc.exe README.txt LICENSE.txt; do
    [ -s "$folder/$file" ] || fail "$file is not in the zip"
done
grep -q $'^# Pontecalc\r$' "$folder/README.txt" || fail "README.txt has no CR LF line ends"

# Windows' own DLLs only: nothing that would have to travel with the program.
system_dlls='^(KERNEL32|ADVAPI32|msvcrt|USER32)\.dll$'
for exe in "$folder"/*.exe; do
    name=$(basename "$exe" .exe)
    while read -r dll; do
        [[ "$dll" =~ $system_dlls ]] || fail "$name.exe needs $dll"
    done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p')
    answer=$(timeout 60 wine "$exe" --version </dev/null 2>/dev/null | tr -d '\r') ||
        fail "$name.exe --version ended with $?"
    [ "$answer" = "$name $version" ] || fail "$name.exe --version said '$answer'"
done

[ "$failures" = 0 ] || exit 1
echo "windows package test: $(basename "$zip") good"
