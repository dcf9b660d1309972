#!/usr/bin/env python3
"""Measures the program at its menu on a pseudo-terminal of 80x25: the time to the first painted
menu, the bytes of the first paint and of an unchanged redraw, and the CPU it burns while idle.

    bench/ui [BUILD_DIR]      (default: build, as scripts/run and scripts/test build it)
"""
import fcntl, os, pty, select, struct, subprocess, sys, tempfile, termios, time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
if not os.path.exists(os.path.join(build, "build.ninja")):
    subprocess.run(["cmake", "-S", root, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"],
                   check=True, stdout=subprocess.DEVNULL)
subprocess.run(["ninja", "-C", build, "pontecalc"], check=True, stdout=subprocess.DEVNULL)
program = os.path.join(build, "pontecalc")
workdir = tempfile.mkdtemp(prefix="pontecalc-bench-")

def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

def read_until(fd, marker, limit):
    data, deadline = b"", time.monotonic() + limit
    while marker not in data and time.monotonic() < deadline:
        if select.select([fd], [], [], 0.05)[0]:
            data += os.read(fd, 65536)
    return data

def drain(fd, quiet):
    """Reads until the terminal has been quiet for `quiet` seconds."""
    data = b""
    try:
        while select.select([fd], [], [], quiet)[0]:
            data += os.read(fd, 65536)
    except OSError:  # the program ended and closed its side
        pass
    return data

env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
started = time.monotonic()
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    os.execve(program, [program, workdir], env)

first = read_until(fd, "Seleziona:".encode(), 5)
first_paint_ms = (time.monotonic() - started) * 1000
first += drain(fd, 0.2)

os.write(fd, b"x")  # no command: the menu is drawn again, unchanged
redraw = drain(fd, 0.3)

before = cpu_seconds(pid)
time.sleep(10)
idle_cpu = cpu_seconds(pid) - before

os.write(fd, b"us")
drain(fd, 0.3)
os.waitpid(pid, 0)
os.rmdir(workdir)

print(f"{'measure':<44}{'value':>12}  goal")
print(f"{'start to first painted menu':<44}{first_paint_ms:>9.1f} ms  < 20 ms")
print(f"{'bytes of the first full paint':<44}{len(first):>12}")
print(f"{'bytes of an unchanged redraw of the menu':<44}{len(redraw):>12}  < 200")
print(f"{'CPU seconds during 10 s at the menu':<44}{idle_cpu:>10.3f} s  < 0.05 s")
