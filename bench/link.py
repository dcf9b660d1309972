#!/usr/bin/env python3
"""Measures the calculator link against the simulator fxsim: a 4096-byte program received and
transmitted at the paced line rate, the program's CPU time during each transfer and during a
10-second wait for a silent calculator, an unpaced 4096-byte round trip, and the time from the
calculator's 0x16 to the program's 0x13.

    bench/link [BUILD_DIR]      (default: build, as scripts/run and scripts/test build it)

The program runs on a pseudo-terminal of 80x25 with its real terminal backend; its line is a link
that each run of fxsim points at its own pseudo-terminal.
"""
import fcntl, os, pty, re, select, shutil, struct, subprocess, sys, tempfile, termios, threading
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
if not os.path.exists(os.path.join(build, "build.ninja")):
    subprocess.run(["cmake", "-S", root, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"],
                   check=True, stdout=subprocess.DEVNULL)
subprocess.run(["ninja", "-C", build, "pontecalc", "fxsim"], check=True, stdout=subprocess.DEVNULL)
program = os.path.join(build, "pontecalc")
fxsim = os.path.join(build, "fxsim")
work = tempfile.mkdtemp(prefix="pontecalc-bench-link-")
os.mkdir(os.path.join(work, "disk"))
line = os.path.join(work, "line")

LINE_TIME = 4096 * 11 / 9600


def cpu_seconds(pid):
    """Time on a CPU so far: from the scheduler in nanoseconds, else from the clock ticks."""
    try:
        return int(open(f"/proc/{pid}/schedstat").read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Screen:
    """Reads everything the program paints, so it never blocks on its terminal, and waits for
    texts to appear in what came after the last wait."""

    def __init__(self, fd):
        self.fd, self.data, self.seen, self.lock = fd, b"", 0, threading.Lock()
        threading.Thread(target=self.pump, daemon=True).start()

    def pump(self):
        while True:
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                return
            if not chunk:
                return
            with self.lock:
                self.data += chunk

    def wait_for(self, text, limit=20):
        marker, deadline = text.encode(), time.monotonic() + limit
        while time.monotonic() < deadline:
            with self.lock:
                at = self.data.find(marker, self.seen)
                if at >= 0:
                    self.seen = at + len(marker)
                    return
            time.sleep(0.005)
        sys.exit(f"bench/link: timed out waiting for {text!r}")


def start_calculator(*arguments):
    calculator = subprocess.Popen([fxsim, *arguments, "--quiet", "--timeout", "60"],
                                  stdout=subprocess.PIPE, text=True)
    device = calculator.stdout.readline().strip()
    if os.path.lexists(line):
        os.unlink(line)
    os.symlink(device, line)
    return calculator


def calculator_figures(calculator):
    out = calculator.stdout.read()
    calculator.wait()
    figures = {}
    for key, pattern, scale in (("block", r"block time: ([0-9.]+) s", 1.0),
                                ("ready", r"start byte to ready: ([0-9.]+) ms", 1e-3)):
        found = re.search(pattern, out)
        if found:
            figures[key] = float(found.group(1)) * scale
    figures["asked"] = calculator.returncode == 0
    if not figures["asked"]:
        sys.exit("bench/link: the exchange did not go as asked:\n" + out)
    return figures


env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8",
           PONTECALC_PORT=line, ESCDELAY="25")
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    os.execve(program, [program, os.path.join(work, "disk")], env)
screen = Screen(fd)
screen.wait_for("Seleziona:", 5)


def key(text):
    os.write(fd, text.encode())


def receive(slot, *arguments):
    calculator = start_calculator("send", "--random", "4096", *arguments)
    key("r")
    screen.wait_for("memory slot")
    before = cpu_seconds(pid)
    key(str(slot))
    screen.wait_for("Chiama file")
    used = cpu_seconds(pid) - before
    key("BIG\r")
    figures = calculator_figures(calculator)  # ends when the program has closed the line
    figures["cpu"] = used
    return figures


def transmit(slot, *arguments):
    calculator = start_calculator("receive", *arguments)
    key("t")
    screen.wait_for("memory slot")
    before = cpu_seconds(pid)
    key(str(slot))
    screen.wait_for("Premi <Return>")
    used = cpu_seconds(pid) - before
    key("\r")
    figures = calculator_figures(calculator)  # ends when the program has closed the line
    figures["cpu"] = used
    return figures


def silent_wait(slot, seconds):
    calculator = start_calculator("receive")  # waits for the program's 0x16: nobody speaks
    key("r")
    screen.wait_for("memory slot")
    key(str(slot))
    screen.wait_for("Attendere")
    time.sleep(0.5)
    before = cpu_seconds(pid)
    time.sleep(seconds)
    used = cpu_seconds(pid) - before
    key("\x1b")
    screen.wait_for("Trasferimento interrotto")
    key("\r")
    calculator.wait()
    return used


paced_in = receive(3, "--pace")
paced_out = transmit(3, "--pace")
silent = silent_wait(4, 10)
fast_in = receive(5)
fast_out = transmit(5)
readies = [paced_in["ready"], fast_in["ready"]]

key("u")
key("s")
os.waitpid(pid, 0)
shutil.rmtree(work, ignore_errors=True)


def row(what, value, goal):
    print(f"| {what:<52} | {value:>12} | {goal:<22} |")


print(f"| {'measure':<52} | {'figure':>12} | {'goal':<22} |")
print(f"|{'-' * 54}|{'-' * 14}|{'-' * 24}|")
row("4096-byte receive, paced: block time", f"{paced_in['block']:.3f} s",
    f"{LINE_TIME:.2f} s + 2 % ({(paced_in['block'] / LINE_TIME - 1) * 100:+.1f} %)")
row("4096-byte transmit, paced: block time", f"{paced_out['block']:.3f} s",
    f"{LINE_TIME:.2f} s + 2 % ({(paced_out['block'] / LINE_TIME - 1) * 100:+.1f} %)")
row("program CPU during the paced receive", f"{paced_in['cpu']:.3f} s", "")
row("program CPU during the paced transmit", f"{paced_out['cpu']:.3f} s", "")
row("program CPU in 10 s waiting for a silent calculator", f"{silent:.3f} s", "under 0.05 s")
row("4096-byte round trip, unpaced (receive + transmit)",
    f"{(fast_in['block'] + fast_out['block']) * 1000:.1f} ms", "under 50 ms")
row("  of which the receive / the transmit",
    f"{fast_in['block'] * 1000:.1f}/{fast_out['block'] * 1000:.1f}", "ms each")
row("calculator's 0x16 to the program's 0x13 (worst of 2)", f"{max(readies) * 1000:.2f} ms",
    "under 5 ms")
