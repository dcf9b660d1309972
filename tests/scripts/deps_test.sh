#!/usr/bin/env bash
# The package handling of scripts/deps.sh, with apt-get, id and sudo played by stand-ins on PATH
# that log their calls: what is missing, the line printed for an ordinary user (run as printed),
# and, as root, a quiet install that reads the lists first when they are empty and again when a
# package is not found.
#   tests/scripts/deps_test.sh scripts/deps.sh
set -euo pipefail
deps=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/bin" "$work/lists"
# apt-get: logs its arguments; "install" fails as for an unknown package until "update" ran,
# and prints dpkg's chatter when it succeeds.
cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$STUB_LOG"
case " $* " in
*" update "*) touch "$STUB_DIR/updated" ;;
*" install "*)
    if [ -n "${STUB_NEEDS_UPDATE:-}" ] && [ ! -e "$STUB_DIR/updated" ]; then
        echo "E: Unable to locate package pkg-a"
        exit 100
    fi
    echo "Selecting previously unselected package pkg-a." ;;
esac
STUB
printf '#!/bin/sh\necho "$STUB_UID"\n' >"$work/bin/id"
printf '#!/bin/sh\n"$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*
export STUB_LOG="$work/log" STUB_DIR="$work" PATH="$work/bin:$PATH" PONTECALC_APT_LISTS="$work/lists"

# Runs pontecalc_ensure_packages with a list of two missing packages (one missing twice) and one
# present; prints its standard error, and its status last.
ensure() {
    rm -f "$work/log" "$work/updated"
    touch "$work/log"
    bash -c '. "$1"
        PONTECALC_PACKAGES_demo=("no-such-command-a pkg-a" "/no/such/dir/*.h pkg-b"
                                 "no-such-command-c pkg-a" "bash bash")
        pontecalc_ensure_packages demo 2>&1; echo "status $?"' _ "$deps"
}

# What is missing: each package once, in list order; a present check adds nothing.
missing=$(bash -c '. "$1"; PONTECALC_PACKAGES_demo=("no-such-command-a pkg-a" "/no/such/dir/*.h pkg-b"
    "no-such-command-c pkg-a" "bash bash" "/ bash"); pontecalc_missing_packages demo' _ "$deps")
[ "$missing" = "pkg-a pkg-b" ] || fail "missing packages: '$missing'"

# An ordinary user without sudo gets one line to run as root, and it works as printed.
rm -f "$work/bin/sudo"
output=$(STUB_UID=1000 ensure)
line=$(grep -x '  apt-get .*' <<<"$output" | sed 's/^  //') || true
[ "$line" = "apt-get update && apt-get install -y --no-install-recommends pkg-a pkg-b" ] \
    || fail "printed line: '$line' in: $output"
grep -q sudo <<<"$output" && fail "sudo named where there is none: $output"
[ "$(tail -n 1 <<<"$output")" = "status 1" ] || fail "an ordinary user's run did not fail"
[ -s "$work/log" ] && fail "apt-get ran for an ordinary user: $(cat "$work/log")"
rm -f "$work/log"
sh -c "$line" >/dev/null
[ "$(cat "$work/log")" = "apt-get update
apt-get install -y --no-install-recommends pkg-a pkg-b" ] || fail "the printed line ran: $(cat "$work/log")"

# With sudo present, the sudo form is offered too, and it also works as printed.
printf '#!/bin/sh\n"$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/sudo"
output=$(STUB_UID=1000 ensure)
sudo_line=$(grep -x '  sudo .*' <<<"$output" | sed 's/^  //') || true
[ -n "$sudo_line" ] || fail "no sudo line: $output"
rm -f "$work/log"
sh -c "$sudo_line" >/dev/null
grep -q "install -y --no-install-recommends pkg-a pkg-b" "$work/log" || fail "sudo line: $sudo_line"

# Root with empty lists: update first, then a quiet install without recommends; none of
# apt-get's output reaches the user.
output=$(STUB_UID=0 ensure)
calls=$(sed 's/ -o DPkg::Lock::Timeout=[0-9]*//' "$work/log")
[ "$calls" = "apt-get update -qq
apt-get install -y -qq --no-install-recommends pkg-a pkg-b" ] || fail "root, empty lists: $calls"
[ "$output" = "Installing the Debian packages pkg-a pkg-b ...
status 0" ] || fail "root, empty lists, said: $output"

# Root with lists that lack the package: the install fails, the lists are read again, and the
# install is tried once more.
touch "$work/lists/deb.debian.org_dists_bookworm_main_binary-amd64_Packages"
output=$(STUB_UID=0 STUB_NEEDS_UPDATE=1 ensure)
calls=$(sed 's/ -o DPkg::Lock::Timeout=[0-9]*//' "$work/log")
[ "$calls" = "apt-get install -y -qq --no-install-recommends pkg-a pkg-b
apt-get update -qq
apt-get install -y -qq --no-install-recommends pkg-a pkg-b" ] || fail "root, stale lists: $calls"
[ "$(tail -n 1 <<<"$output")" = "status 0" ] || fail "root, stale lists, said: $output"

# Root, and the package is nowhere: apt-get's own reason is shown and the run fails.
cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$STUB_LOG"
case " $* " in *" install "*) echo "E: Unable to locate package pkg-a"; exit 100 ;; esac
STUB
output=$(STUB_UID=0 ensure)
grep -q "E: Unable to locate package pkg-a" <<<"$output" || fail "no reason shown: $output"
[ "$(tail -n 1 <<<"$output")" != "status 0" ] || fail "a failed install counted as done"

[ "$failures" = 0 ] || exit 1
echo "deps test: good"
