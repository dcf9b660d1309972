#!/usr/bin/env python3
"""Measures the menu program at its menu on a pseudo-terminal of 80x25, beside two yardsticks in
the same run: bench/ui_baseline.cpp, the least full-screen curses program (it paints one line and
waits for a key), and `fxp --version`, a start of the same code base without curses. For each:
the time from the start to the first paint (the median of 21 starts, taken in turns), the bytes
of the first paint and of an unchanged redraw, and the CPU time used in 10 seconds of waiting
for a key, the two full-screen programs waiting side by side in the same 10 seconds.

    bench/ui [BUILD_DIR]      (default: build, as scripts/run and scripts/test build it)
"""
import fcntl, os, pty, select, statistics, struct, subprocess, sys, tempfile, termios, time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
if not os.path.exists(os.path.join(build, "build.ninja")):
    subprocess.run(["cmake", "-S", root, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"],
                   check=True, stdout=subprocess.DEVNULL)
subprocess.run(["ninja", "-C", build, "pontecalc", "fxp"], check=True, stdout=subprocess.DEVNULL)
program = os.path.join(build, "pontecalc")
fxp = os.path.join(build, "fxp")
baseline = os.path.join(build, "ui_baseline")
subprocess.run(["g++", "-std=c++20", "-O2", "-Wall", "-Wextra", "-Wpedantic", "-o", baseline,
                os.path.join(root, "bench", "ui_baseline.cpp"), "-lncursesw"], check=True)
workdir = tempfile.mkdtemp(prefix="pontecalc-bench-")
STARTS = 21
MENU = "Seleziona:".encode()
QUIT_MENU = ((b"u", b""), (b"s", b"Uscire"))
QUIT_BASELINE = ((b"q", b""),)


def cpu_seconds(pid):
    """Time on a CPU so far: from the scheduler in nanoseconds, else from the clock ticks."""
    try:
        return int(open(f"/proc/{pid}/schedstat").read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def read_until(fd, marker, limit):
    data, deadline = b"", time.monotonic() + limit
    while marker not in data and time.monotonic() < deadline:
        if select.select([fd], [], [], 0.05)[0]:
            try:
                data += os.read(fd, 65536)
            except OSError:  # the program ended and closed its side
                break
    return data


def drain(fd, quiet):
    """Reads until the terminal has been quiet for `quiet` seconds."""
    data = b""
    try:
        while select.select([fd], [], [], quiet)[0]:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            data += chunk
    except OSError:  # the program ended and closed its side
        pass
    return data


env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")


def launch(argv):
    """Starts argv on its own 80x25 pseudo-terminal: its pid, the terminal and the start time."""
    started = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.execve(argv[0], argv, env)
    return pid, fd, started


def finish(pid, fd, quit_keys):
    """Types the quit keys, each after the question it answers (the menu program may drop keys
    typed ahead), and waits for the program to end."""
    for key, question in quit_keys:
        read_until(fd, question, 5)
        os.write(fd, key)
    drain(fd, 0.3)
    os.waitpid(pid, 0)
    os.close(fd)


def start_times(programs):
    """Milliseconds from the start to the marker on the terminal, for each of programs (argv,
    marker, quit keys): the median of STARTS starts, the programs taking turns so that a busy
    moment of the machine falls on all of them."""
    times = [[] for _ in programs]
    for _ in range(STARTS):
        for (argv, marker, quit_keys), taken in zip(programs, times):
            pid, fd, started = launch(argv)
            if marker not in read_until(fd, marker, 5):
                sys.exit(f"bench/ui: {argv[0]} never showed {marker!r}")
            taken.append((time.monotonic() - started) * 1000)
            finish(pid, fd, quit_keys)
    return [statistics.median(taken) for taken in times]


menu_ms, baseline_ms, version_ms = start_times([([program, workdir], MENU, QUIT_MENU),
                                               ([baseline], MENU, QUIT_BASELINE),
                                               ([fxp, "--version"], b"fxp", ())])

# One session of each full-screen program: the first paint, an unchanged redraw after a key that
# is no command, then 10 s of waiting for a key, side by side.
sessions = {}
for name, argv in (("menu", [program, workdir]), ("baseline", [baseline])):
    pid, fd, _ = launch(argv)
    first = read_until(fd, MENU, 5) + drain(fd, 0.2)
    os.write(fd, b"x")
    sessions[name] = {"pid": pid, "fd": fd, "first": len(first), "redraw": len(drain(fd, 0.3))}
before = {name: cpu_seconds(s["pid"]) for name, s in sessions.items()}
time.sleep(10)
idle = {name: cpu_seconds(s["pid"]) - before[name] for name, s in sessions.items()}
finish(sessions["menu"]["pid"], sessions["menu"]["fd"], QUIT_MENU)
finish(sessions["baseline"]["pid"], sessions["baseline"]["fd"], QUIT_BASELINE)
os.rmdir(workdir)

menu, base = sessions["menu"], sessions["baseline"]


def row(what, cells, last="", goal=""):
    print(f"| {what:<39} | " + " | ".join(f"{cell:>10}" for cell in cells) +
          f" | {last:>14} | {goal:<10} |")


print(f"| {'measure':<39} | {'pontecalc':>10} | {'curses':>10} | {'fxp':>10} | "
      f"{'ratio':>14} | {'goal':<10} |")
print(f"|{'-' * 41}|{'-' * 12}|{'-' * 12}|{'-' * 12}|{'-' * 16}|{'-' * 12}|")
row(f"start to the first paint (median of {STARTS})",
    [f"{menu_ms:.1f} ms", f"{baseline_ms:.1f} ms", f"{version_ms:.1f} ms"],
    f"{menu_ms / baseline_ms:.2f} / {menu_ms / version_ms:.2f}", "< 20 ms")
row("bytes of the first paint", [str(menu["first"]), str(base["first"]), ""],
    f"{menu['first'] / base['first']:.1f}")
row("bytes of an unchanged redraw", [str(menu["redraw"]), str(base["redraw"]), ""], "", "< 200")
row("CPU seconds in 10 s waiting for a key", [f"{idle['menu']:.4f} s",
                                              f"{idle['baseline']:.4f} s", ""], "", "< 0.05 s")
print("(curses: bench/ui_baseline.cpp, one line painted; fxp: fxp --version, to its output.")
print(" Ratio: pontecalc ÷ curses, and ÷ fxp for the start.)")
