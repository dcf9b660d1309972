# Makes sure the Debian packages the build needs are here: installs them when run as root,
# otherwise names the one apt-get line that would. Sourced by scripts/run and scripts/test.

pontecalc_missing_packages() {
    local missing=""
    command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
    command -v ninja >/dev/null 2>&1 || missing="$missing ninja-build"
    command -v g++ >/dev/null 2>&1 || missing="$missing g++"
    [ -e /usr/include/ncursesw/curses.h ] || [ -e /usr/include/curses.h ] || missing="$missing libncurses-dev"
    if [ "${1:-}" = test ]; then
        [ -e /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
        command -v tmux >/dev/null 2>&1 || missing="$missing tmux"
        command -v pkill >/dev/null 2>&1 || missing="$missing procps"
        command -v cmp >/dev/null 2>&1 || missing="$missing diffutils"
        # setpriv runs the file tests as an ordinary user, flock checks who holds the line.
        { command -v setpriv && command -v flock; } >/dev/null 2>&1 || missing="$missing util-linux"
    fi
    echo "$missing"
}

pontecalc_ensure_packages() {
    local missing
    missing=$(pontecalc_missing_packages "${1:-}")
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "Installing:$missing" >&2
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq $missing >&2
    else
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install$missing" >&2
        return 1
    fi
}
