#!/usr/bin/env python3
"""Measures the program from outside and prints one table of figures.

Run by bench/run after a release build. Every figure with a reference is
measured beside that reference in the same run:
  - overhead per reading against the paced simulator (from the simulator's
    arrival stamps of each request, so nothing inside the program is timed
    by the program itself);
  - resident memory after start-up and after a 3600-point run, against an
    empty Qt window;
  - CPU while idle on the main window and while monitoring (the latter also
    by thread: UI thread, monitoring worker, the rest), each beside an empty
    window scrolling the same banner;
  - the program's own time per reading cycle against a simulator that
    answers at once, so that the wire does not hide it;
  - start-up: process start to intro shown (against the empty window's
    process start to shown), 11th tick to main window shown;
  - CPU and resident memory while monitoring beside kst (Debian's kst2, a
    live-plotting tool a lab might use instead), plotting a file that grows
    by one reading a second, on the same X server over the same interval;
  - the Google Benchmark figures of the hot paths.
"""

import argparse
import datetime
import json
import os
import platform
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

BAUD = 9600
BYTE_TIME = 10.0 / BAUD
# One reading: "#01R01\r" out (7 bytes), "#01R01= 025.0C\r" back (15), then
# the same for the process value.
WIRE = 2 * (7 + 15) * BYTE_TIME
PAUSES = 2 * 0.010
INTRO_TITLE = "RX7300 Programmer"
MAIN_TITLE = "RX7300 Hot/Cold Block Programmer"
STORE_KEY = "SOFTWARE\\Vantor\\RX7300 Programmer"
# What a lab's logger would leave for kst: one line a second (seconds, set
# value, process value) with the process value heading for the set value.
GROWER = """
import math, sys, time
start = time.monotonic()
with open(sys.argv[1], "a") as f:
    n = 0
    while True:
        f.write(f"{n} 30.0 {30.0 - 7.0 * math.exp(-n / 20.0):.2f}\\n")
        f.flush()
        n += 1
        time.sleep(max(0.0, start + n - time.monotonic()))
"""


def log(text):
    print(text, file=sys.stderr, flush=True)


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def cpu_seconds(pid):
    """CPU time of all the process's threads, from the scheduler's own
    run-time count (schedstat, nanoseconds). utime and stime in stat are
    sampled at the clock tick, too coarse for a program that wakes for a
    fraction of a millisecond forty times a second. Threads that ended are
    missed, so the figure is for a steady state."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass  # the thread ended meanwhile
    return total / 1e9


def thread_cpu_seconds(pid):
    """CPU time of each of the process's threads by thread id, as above."""
    times = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                times[int(task)] = int(f.read().split()[0]) / 1e9
        except FileNotFoundError:
            pass
    return times


def thread_name(pid, tid):
    try:
        with open(f"/proc/{pid}/task/{tid}/comm") as f:
            return f.read().strip()
    except FileNotFoundError:
        return "?"


def cpu_percent(pid, seconds):
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    c1, t1 = cpu_seconds(pid), time.monotonic()
    return 100.0 * (c1 - c0) / (t1 - t0)


def cpu_percent_side_by_side(pids, seconds):
    """The CPU of several processes over one and the same interval, so that
    a busy moment of the machine weighs on each of them alike."""
    c0, t0 = [cpu_seconds(p) for p in pids], time.monotonic()
    time.sleep(seconds)
    c1, t1 = [cpu_seconds(p) for p in pids], time.monotonic()
    return [100.0 * (b - a) / (t1 - t0) for a, b in zip(c0, c1)]


class Child:
    """A process that talks in lines on stdout and takes lines on stdin."""

    def __init__(self, argv, env, cwd):
        self.started = time.monotonic()
        self.proc = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.buf = b""

    def expect(self, pattern, timeout):
        """Returns the match of the first line matching pattern."""
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            while b"\n" in self.buf:
                line, self.buf = self.buf.split(b"\n", 1)
                text = line.decode(errors="replace")
                m = regex.match(text)
                if m:
                    return m
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"no line matching {pattern!r} within {timeout} s")
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 4096)
                if not chunk:
                    raise RuntimeError(f"process ended (status {self.proc.wait()}) "
                                       f"before a line matching {pattern!r}")
                self.buf += chunk

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def stop(self, timeout=20):
        # End of input is Quit for the driver; the empty window needs a signal.
        self.proc.stdin.close()
        for ask in (lambda: None, self.proc.terminate, self.proc.kill):
            ask()
            try:
                return self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                pass
        return self.proc.wait()


def start_xvfb():
    """An X server of our own, so that the figures are those of a real
    windowing system and do not depend on the user's desktop. The server
    picks a free display number itself (-displayfd) and writes it once it
    takes connections, so left-over lock files of other servers never stop
    a run."""
    xvfb = shutil.which("Xvfb")
    if xvfb is None:
        return None, None
    read_end, write_end = os.pipe()
    try:
        proc = subprocess.Popen([xvfb, "-displayfd", str(write_end), "-screen", "0",
                                 "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                pass_fds=(write_end,))
    finally:
        os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip().isdigit():
        proc.kill()
        proc.wait()
        return None, None
    return proc, f":{number.strip().decode()}"


def write_store(path, link, chart_time):
    with open(path, "w") as f:
        f.write(f"[{STORE_KEY}]\n")
        for name, value in (("COM", 1), ("LOGTF", 0), ("CHRTT", chart_time), ("HIST", 0),
                            ("INTRO", 1), ("MAXIMIZE", 0)):
            f.write(f'"{name}"=dword:{value:08x}\n')
        f.write(f"[{STORE_KEY}\\Ports]\n")
        f.write(f'"COM1"="{link}"\n')


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kib = int(f.readline().split()[1])
    distro = platform.platform()
    if os.path.exists("/etc/os-release"):
        with open("/etc/os-release") as f:
            for line in f:
                if line.startswith("PRETTY_NAME="):
                    distro = line.split("=", 1)[1].strip().strip('"')
    qt = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libqt6core6"],
                        capture_output=True, text=True).stdout.strip() or "?"
    return (f"{model}, {os.cpu_count()} cores, {mem_kib / 1048576:.1f} GiB, {distro}, "
            f"kernel {platform.release()}, Qt {qt}, load average {os.getloadavg()[0]:.2f} at start")


def bare_window(build, env, cwd):
    child = Child([os.path.join(build, "bench", "rx7300-bare-window")], env, cwd)
    try:
        shown = float(child.expect(r"shown (\S+)", 30).group(1))
        time.sleep(3.0)
        return shown - child.started, rss_kib(child.proc.pid), cpu_percent(child.proc.pid, 5.0)
    finally:
        child.stop()


def startup(child):
    intro = float(child.expect(rf"shown (\S+) {re.escape(INTRO_TITLE)}$", 60).group(1))
    tick = float(child.expect(rf"hidden (\S+) {re.escape(INTRO_TITLE)}$", 60).group(1))
    main = float(child.expect(rf"shown (\S+) {re.escape(MAIN_TITLE)}$", 60).group(1))
    return intro - child.started, main - tick


def collect(read, count, since, limit_s, what):
    """Calls read() once a second until it gives count values; fails after
    limit_s seconds from since."""
    while True:
        values = read()
        if len(values) >= count:
            return values
        if time.monotonic() - since > limit_s:
            raise RuntimeError(f"only {len(values)} {what} in {limit_s} s")
        time.sleep(1.0)


def cycle_periods(stamp_file, after):
    """Cycle periods from the arrival times of the set-value requests."""
    times = []
    with open(stamp_file) as f:
        for line in f:
            t, _, frame = line.strip().partition(" ")
            if frame == "#01R01" and float(t) >= after:
                times.append(float(t))
    return [b - a for a, b in zip(times, times[1:])]


def reading_overheads(stamp_file, after, wire=WIRE):
    return [p - 1.0 - wire - PAUSES for p in cycle_periods(stamp_file, after)]


def start_sim(build, work, paced):
    link = os.path.join(work, "controller")
    stamps = os.path.join(work, "stamps.txt")
    for leftover in (link, stamps, os.path.join(work, "hist.dat")):
        if os.path.lexists(leftover):
            os.remove(leftover)
    argv = [os.path.join(build, "sim", "rx7300-sim"), "--link", link, "--stamps", stamps]
    if paced:
        argv.append("--pace")
    sim = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(link):
            break
        time.sleep(0.05)
    return sim, link, stamps


def wait_ready(child):
    """Start-up ends with the parameter retrieval and its 2 s overlay."""
    deadline = time.monotonic() + 30
    while True:
        child.send("state")
        if child.expect(r"state (\d+)", 10).group(1) == "1":
            return
        if time.monotonic() > deadline:
            raise RuntimeError("the program did not reach the ready state")
        time.sleep(0.5)


def press_go(child):
    child.send("go")
    if child.expect(r"state (\d+)", 10).group(1) != "2":
        raise RuntimeError("GO did not start a monitoring run")


def monitoring_threads(pid, before_go, reference_pid, seconds):
    """The CPU of the program's threads while monitoring, beside the empty
    window scrolling the banner, over one interval: the UI thread (the one
    whose id is the process id), the monitoring worker and the run file's
    sync (the threads that came with GO) and the rest (the X connection's reader, Qt's painting
    pool and the like)."""
    r0 = cpu_seconds(reference_pid)
    c0, t0 = thread_cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    c1, t1 = thread_cpu_seconds(pid), time.monotonic()
    r1 = cpu_seconds(reference_pid)
    span = t1 - t0

    def pct(tids):
        return 100.0 * sum(c1[t] - c0[t] for t in tids if t in c0 and t in c1) / span

    # The worker keeps the process's name; threads that Qt starts on the way
    # (its painting pool, "Thread (pooled)") are counted with the rest.
    own_name = thread_name(pid, pid)
    workers = [t for t in c1 if t not in before_go and t in c0 and thread_name(pid, t) == own_name]
    others = [t for t in c1 if t != pid and t not in workers]
    return {"total": pct(c1.keys()), "ui": pct([pid]), "worker": pct(workers),
            "other": pct(others), "workers": len(workers),
            "worker_names": sorted({thread_name(pid, t) for t in workers}),
            "banner_floor": 100.0 * (r1 - r0) / span}


def kst_version():
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", "kst"], capture_output=True,
                          text=True).stdout.strip() or "?"


def beside_kst(pid, env, work, seconds):
    """The program's CPU and resident memory beside kst2 plotting a file that
    grows by one reading a second (set and process value against seconds, at
    most 3600 points, as the program's chart at its hour time base), over
    one and the same interval. None when kst2 is not installed."""
    kst = shutil.which("kst2")
    if kst is None:
        return None
    data = os.path.join(work, "growing.txt")
    if os.path.exists(data):
        os.remove(data)
    grower = subprocess.Popen([sys.executable, "-c", GROWER, data])
    plot = None
    try:
        # kst makes its vectors from the lines it finds at its start.
        deadline = time.monotonic() + 10
        while not (os.path.exists(data) and os.path.getsize(data) > 0):
            if time.monotonic() > deadline:
                raise RuntimeError("the growing file was not written")
            time.sleep(0.1)
        time.sleep(2.0)
        kst_env = dict(env, XDG_CONFIG_HOME=os.path.join(work, "kst-config"))
        # Below the program's window, not over it: a covered window has less
        # to show.
        plot = subprocess.Popen([kst, "-geometry", "1280x250+0+774", data, "-n", "3600", "-x",
                                 "1", "-P", "temperatures", "-y", "2", "-y", "3"], env=kst_env,
                                cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(8.0)
        if plot.poll() is not None:
            raise RuntimeError(f"kst2 ended (status {plot.returncode}) before it was measured")
        program_cpu, kst_cpu = cpu_percent_side_by_side([pid, plot.pid], seconds)
        if plot.poll() is not None:
            raise RuntimeError(f"kst2 ended (status {plot.returncode}) while it was measured")
        return {"cpu": program_cpu, "kst_cpu": kst_cpu, "rss": rss_kib(pid),
                "kst_rss": rss_kib(plot.pid), "seconds": seconds}
    finally:
        for proc in (plot, grower):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()


def unpaced_run(build, env, work):
    """The monitoring period against a controller that answers at once: the
    program's own time per cycle, without the wire."""
    sim, link, stamps = start_sim(build, work, paced=False)
    store = os.path.join(work, "settings.ini")
    write_store(store, link, 60)
    env = dict(env, RX7300_SETTINGS_FILE=store)
    child = Child([os.path.join(build, "bench", "rx7300-bench-driver")], env, work)
    try:
        startup(child)
        wait_ready(child)
        time.sleep(1.0)
        press_go(child)
        go_time = time.monotonic()
        log("collecting 30 reading cycles against the unpaced controller")
        periods = collect(lambda: cycle_periods(stamps, go_time + 0.5), 31, go_time, 90,
                          "unpaced cycles")
        child.send("quit")
        child.expect(r"exit (-?\d+)", 30)
        return periods
    finally:
        child.stop()
        sim.terminate()
        sim.wait()


def program_run(build, env, work, full):
    """One run of the whole program against the paced simulator. The full run
    also measures memory, CPU and the reading overhead."""
    sim, link, stamps = start_sim(build, work, paced=True)
    store = os.path.join(work, "settings.ini")
    # Time base 60 holds a full hour on screen: the 3600-point run fills it.
    write_store(store, link, 60)
    env = dict(env, RX7300_SETTINGS_FILE=store)
    child = Child([os.path.join(build, "bench", "rx7300-bench-driver")], env, work)
    figures = {}
    try:
        figures["intro"], figures["main"] = startup(child)
        if not full:
            time.sleep(1.0)
            return figures
        wait_ready(child)
        time.sleep(3.0)
        figures["rss_start"] = rss_kib(child.proc.pid)
        log("measuring idle CPU beside an empty window scrolling the same banner (30 s)")
        scroller = Child([os.path.join(build, "bench", "rx7300-bare-window"), "--banner"], env, work)
        try:
            scroller.expect(r"shown", 30)
            time.sleep(2.0)
            figures["cpu_idle"], figures["cpu_banner_floor"] = cpu_percent_side_by_side(
                [child.proc.pid, scroller.proc.pid], 30.0)
        finally:
            scroller.stop()

        before_go = set(thread_cpu_seconds(child.proc.pid))
        press_go(child)
        go_time = time.monotonic()
        time.sleep(2.0)
        log("measuring CPU while monitoring, by thread, beside an empty window scrolling the "
            "same banner (30 s)")
        scroller = Child([os.path.join(build, "bench", "rx7300-bare-window"), "--banner"], env, work)
        try:
            scroller.expect(r"shown", 30)
            time.sleep(2.0)
            figures["monitor"] = monitoring_threads(child.proc.pid, before_go,
                                                    scroller.proc.pid, 30.0)
        finally:
            scroller.stop()
        log("collecting 60 reading cycles")
        overheads = collect(lambda: reading_overheads(stamps, go_time + 0.5), 61, go_time, 120,
                            "cycles")
        figures["overheads"] = overheads

        log("measuring CPU and memory while monitoring beside kst plotting a file that grows "
            "a line a second (30 s)")
        figures["kst"] = beside_kst(child.proc.pid, env, work, 30.0)

        log("plotting 3600 points at an accelerated tick")
        child.send("fast 3600")
        points = int(child.expect(r"points (\d+)", 180).group(1))
        if points < 3600:
            raise RuntimeError(f"the run ended after {points} points")
        time.sleep(2.0)
        figures["rss_run"] = rss_kib(child.proc.pid)
        child.send("quit")
        figures["exit"] = int(child.expect(r"exit (-?\d+)", 30).group(1))
        return figures
    finally:
        child.stop()
        sim.terminate()
        sim.wait()


def google_benchmarks(build, env, work):
    wanted = [
        ("bench_display", "BM_PlottingTick|BM_RebuildTimeAxis/"),
        ("bench_spine", "BM_BannerIdleEvent|BM_TimerTickIdle"),
        ("bench_history", "BM_SendStatIntoFullList|BM_SaveHistory5000|BM_ReadHistory5000|"
                          "BM_LoadHistoryIntoList5000|BM_CloseHistory5000"),
        ("bench_link", "BM_ParseValueReply|BM_BuildControllerFrame"),
        ("bench_program", "BM_ProgramEngineCycle|BM_ProgramDayReplay"),
    ]
    rows = []
    env = dict(env, QT_QPA_PLATFORM="offscreen", RX7300_SETTINGS_FILE=os.path.join(work, "bench.ini"))
    for program, pattern in wanted:
        log(f"running {program}")
        out = subprocess.run([os.path.join(build, "bench", program), f"--benchmark_filter={pattern}",
                              "--benchmark_format=json"], env=env, cwd=work, capture_output=True,
                             text=True, check=True).stdout
        for b in json.loads(out)["benchmarks"]:
            rows.append((b["name"], b["cpu_time"], b["real_time"], b["time_unit"]))
    return rows


def fmt_time(value, unit):
    ns = value * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[unit]
    for scale, name in ((1e6, "ms"), (1e3, "µs")):
        if ns >= scale:
            return f"{ns / scale:.3g} {name}"
    return f"{ns:.3g} ns"


def table(fig, bare, gb, info):
    lines = [f"Machine: {info}", "",
             "| Figure | Program | Reference | Ratio | Goal | Met |",
             "|---|---|---|---|---|---|"]

    def row(name, value, ref="", ratio="", goal="", met=""):
        lines.append(f"| {name} | {value} | {ref} | {ratio} | {goal} | {met} |")

    def yes(ok):
        return "yes" if ok else "**no**"

    ov = [x * 1000 for x in fig["overheads"]]
    med = statistics.median(ov)
    row(f"Overhead per reading, median of {len(ov)} cycles", f"{med:.2f} ms",
        f"wire {WIRE * 1000:.1f} ms + pauses 20 ms", "", "< 2 ms", yes(med < 2.0))
    row(f"Overhead per reading, worst of {len(ov)} cycles", f"{max(ov):.2f} ms")
    bare_rss = bare["rss"]
    for key, name in (("rss_start", "Resident memory after start-up"),
                      ("rss_run", "Resident memory after a 3600-point run")):
        ratio = fig[key] / bare_rss
        row(name, f"{fig[key] / 1024:.1f} MiB", f"empty Qt window {bare_rss / 1024:.1f} MiB",
            f"{ratio:.2f}×", "≤ 1.5×", yes(ratio <= 1.5))
    idle_ratio = fig["cpu_idle"] / fig["cpu_banner_floor"] if fig["cpu_banner_floor"] > 0 else None
    row("CPU idle on the main window (banner), 30 s", f"{fig['cpu_idle']:.2f} %",
        f"empty Qt window scrolling the same banner {fig['cpu_banner_floor']:.2f} %",
        f"{idle_ratio:.2f}×" if idle_ratio is not None else "", "≤ 0.5×",
        yes(idle_ratio is not None and idle_ratio <= 0.5))
    row("CPU of an empty Qt window, 5 s", f"{bare['cpu']:.2f} %")
    mon = fig["monitor"]
    floor = mon["banner_floor"]
    row("CPU while monitoring, 30 s", f"{mon['total']:.2f} %",
        f"empty Qt window scrolling the same banner {floor:.2f} %",
        f"{mon['total'] / floor:.2f}×" if floor > 0 else "", "≤ 1 %", yes(mon["total"] <= 1.0))
    row("CPU while monitoring: UI thread", f"{mon['ui']:.2f} %")
    names = ", ".join(mon["worker_names"]) or "none found"
    row(f"CPU while monitoring: worker and run file sync ({mon['workers']} threads, {names})",
        f"{mon['worker']:.2f} %")
    row("CPU while monitoring: other threads", f"{mon['other']:.2f} %")
    kst = fig.get("kst")
    if kst is None:
        row("Beside kst plotting a file growing a line a second", "kst2 not installed")
    else:
        ver = fig.get("kst_version", "?")
        row(f"CPU while monitoring, beside kst, {kst['seconds']:.0f} s", f"{kst['cpu']:.2f} %",
            f"kst {ver} plotting a file growing a line a second {kst['kst_cpu']:.2f} %",
            f"{kst['cpu'] / kst['kst_cpu']:.2f}×" if kst["kst_cpu"] > 0 else "")
        row("Resident memory while monitoring, beside kst", f"{kst['rss'] / 1024:.1f} MiB",
            f"kst {ver} {kst['kst_rss'] / 1024:.1f} MiB", f"{kst['rss'] / kst['kst_rss']:.2f}×")
    own = [(p - 1.0 - PAUSES) * 1000 for p in fig["unpaced"]]
    row(f"Program's own time per cycle, unpaced controller, median of {len(own)}",
        f"{statistics.median(own):.2f} ms",
        f"period {statistics.median(fig['unpaced']) * 1000:.1f} ms = 1000 ms wait + pauses 20 ms + own")
    row(f"Program's own time per cycle, unpaced controller, worst of {len(own)}", f"{max(own):.2f} ms")
    intro = statistics.median(fig["intro_runs"])
    ratio = intro / bare["startup"]
    row(f"Process start to intro shown, median of {len(fig['intro_runs'])}", f"{intro * 1000:.0f} ms",
        f"empty Qt window shown {bare['startup'] * 1000:.0f} ms", f"{ratio:.2f}×", "≤ 1.5×",
        yes(ratio <= 1.5))
    main = statistics.median(fig["main_runs"])
    row(f"11th tick to main window shown, median of {len(fig['main_runs'])}", f"{main * 1000:.0f} ms",
        "", "", "< 100 ms", yes(main < 0.100))
    lines += ["", "| Hot path (Google Benchmark) | CPU time | Wall time |", "|---|---|---|"]
    for name, cpu, real, unit in gb:
        lines.append(f"| {name} | {fmt_time(cpu, unit)} | {fmt_time(real, unit)} |")
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--startup-runs", type=int, default=3)
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    info = machine()

    env = dict(os.environ)
    xvfb, display = (None, None)
    if os.environ.get("RX7300_BENCH_DISPLAY") != "own" and os.environ.get("DISPLAY"):
        display = os.environ["DISPLAY"]
    else:
        xvfb, display = start_xvfb()
    if display:
        env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")
        info += f", X display {'Xvfb' if xvfb else display}"
    else:
        env["QT_QPA_PLATFORM"] = "offscreen"
        info += ", offscreen platform (no X server found)"
    # No sound device: the start-up sound is loaded and plays into nothing.
    env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp(prefix="rx7300-bench-run-"))
    # The run files go beside the build, not into the user's runs folder: on
    # the disk the tree is on, so their syncs are a real disk's.
    runs = tempfile.mkdtemp(prefix="bench-runs-", dir=build)
    env["RX7300_RUNS_DIR"] = runs

    try:
        with tempfile.TemporaryDirectory(prefix="rx7300-bench-") as work:
            log("empty Qt window")
            bare_runs = [bare_window(build, env, work) for _ in range(args.startup_runs)]
            bare = {"startup": statistics.median(r[0] for r in bare_runs),
                    "rss": statistics.median(r[1] for r in bare_runs),
                    "cpu": statistics.median(r[2] for r in bare_runs)}
            log("the program against the paced simulator")
            fig = program_run(build, env, work, True)
            fig["kst_version"] = kst_version()
            fig["intro_runs"] = [fig["intro"]]
            fig["main_runs"] = [fig["main"]]
            log("the program against the unpaced simulator")
            fig["unpaced"] = unpaced_run(build, env, work)
            for _ in range(args.startup_runs - 1):
                extra = program_run(build, env, work, False)
                fig["intro_runs"].append(extra["intro"])
                fig["main_runs"].append(extra["main"])
            gb = google_benchmarks(build, env, work)
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(runs, ignore_errors=True)

    stamp = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    text = f"# bench/run, {stamp}\n\n" + table(fig, bare, gb, info)
    print(text)
    with open(args.out, "w") as f:
        f.write(text)
    log(f"written to {args.out}")
    return 0 if fig.get("exit") == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
