#!/usr/bin/env python3
"""Measures remote control from outside and writes its own table.

Run by bench/run after bench/measure.py, on the same release build. The
real program runs under an X server of its own (Xvfb) against the paced
simulated controller, with remote control on loopback; a client of this
script polls it the way a lab script does:
  - the round trip of MEAS:TEMP? (from the query's last byte sent to the
    reply's line end), median and worst, while the program is idle and
    while a monitoring run goes;
  - the program's CPU while the client polls ten times a second, beside
    the same program with no client over an interval of the same length.

The table is printed and put into the results file between its own
markers, so the rest of that file (bench/measure.py's) is left as it is.
"""

import argparse
import os
import shutil
import socket
import statistics
import subprocess
import tempfile
import time

# The X server, the CPU time count and the store's key of the other table,
# so that both tables count alike.
from measure import STORE_KEY, cpu_seconds, log, start_xvfb

BEGIN = "<!-- remote control: bench/measure_remote.py -->"
END = "<!-- end of remote control -->"
POLL_HZ = 10


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write_store(path, link, port):
    with open(path, "w") as f:
        f.write(f"[{STORE_KEY}]\n")
        for name, value in (("COM", 1), ("LOGTF", 0), ("CHRTT", 1), ("HIST", 0), ("INTRO", 0),
                            ("MAXIMIZE", 0)):
            f.write(f'"{name}"=dword:{value:08x}\n')
        f.write(f"[{STORE_KEY}\\Ports]\n\"COM1\"=\"{link}\"\n")
        f.write(f"[{STORE_KEY}\\Remote]\n\"MODE\"=dword:00000002\n\"PORT\"=dword:{port:08x}\n")


class Client:
    def __init__(self, port, deadline=60.0):
        until = time.monotonic() + deadline
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
                break
            except OSError:
                if time.monotonic() > until:
                    raise
                time.sleep(0.2)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buf = b""

    def query(self, text):
        """The reply and the round trip in seconds."""
        self.sock.sendall(text.encode() + b"\n")
        sent = time.perf_counter()
        while b"\n" not in self.buf:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise RuntimeError("the program closed the connection")
            self.buf += chunk
        came = time.perf_counter()
        line, self.buf = self.buf.split(b"\n", 1)
        return line.decode(), came - sent

    def close(self):
        self.sock.close()


def idle_cpu(pid, seconds):
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return 100.0 * (cpu_seconds(pid) - c0) / (time.monotonic() - t0)


def polled(client, pid, seconds):
    """Polls MEAS:TEMP? ten times a second; round trips and CPU."""
    trips = []
    c0, t0 = cpu_seconds(pid), time.monotonic()
    next_at = t0
    while time.monotonic() - t0 < seconds:
        reply, trip = client.query("MEAS:TEMP?")
        float(reply)
        trips.append(trip)
        next_at += 1.0 / POLL_HZ
        time.sleep(max(0.0, next_at - time.monotonic()))
    return trips, 100.0 * (cpu_seconds(pid) - c0) / (time.monotonic() - t0)


def ms(v):
    return f"{v * 1000:.2f} ms"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/release")
    ap.add_argument("--out", default="bench/results.md")
    ap.add_argument("--seconds", type=float, default=30.0)
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="rx7300-bench-remote-")
    procs = []
    try:
        xvfb, display = start_xvfb()
        if xvfb is None:
            raise RuntimeError("no X server (Xvfb) could be started")
        procs.append(xvfb)
        link = os.path.join(work, "controller")
        sim = subprocess.Popen([os.path.join(build, "sim", "rx7300-sim"), "--link", link, "--pace",
                                "--stdin-exit"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, cwd=work)
        procs.append(sim)
        while not os.path.exists(link):
            time.sleep(0.05)
        port = free_port()
        store = os.path.join(work, "settings.ini")
        write_store(store, link, port)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", RX7300_SETTINGS_FILE=store,
                   RX7300_RUNS_DIR=os.path.join(work, "runs"), XDG_RUNTIME_DIR=work,
                   LANG="C.UTF-8", LC_ALL="C.UTF-8")
        program = subprocess.Popen([os.path.join(build, "app", "rx7300-programmer")], env=env,
                                   cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(program)
        client = Client(port)
        deadline = time.monotonic() + 60
        while client.query("SYST:LINK?")[0] != "CONNECTED":
            if time.monotonic() > deadline:
                raise RuntimeError("the program never read the controller")
            time.sleep(0.5)
        time.sleep(2.0)
        seconds = args.seconds
        log(f"idle, no client's queries, {seconds:.0f} s")
        idle = idle_cpu(program.pid, seconds)
        log(f"idle, polled {POLL_HZ} times a second, {seconds:.0f} s")
        idle_trips, idle_polled = polled(client, program.pid, seconds)
        client.query("INIT;*OPC?")
        time.sleep(3.0)
        log(f"monitoring, no client's queries, {seconds:.0f} s")
        run = idle_cpu(program.pid, seconds)
        log(f"monitoring, polled {POLL_HZ} times a second, {seconds:.0f} s")
        run_trips, run_polled = polled(client, program.pid, seconds)
        client.query("ABOR;*OPC?")
        client.close()
    finally:
        for p in reversed(procs):
            p.terminate()
            try:
                p.wait(20)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        shutil.rmtree(work, ignore_errors=True)

    n = len(idle_trips)
    m = len(run_trips)
    rows = [
        ("Remote query round trip (MEAS:TEMP? to reply), idle, median of %d" % n,
         ms(statistics.median(idle_trips)), ""),
        ("Remote query round trip, idle, worst of %d" % n, ms(max(idle_trips)), ""),
        ("Remote query round trip while monitoring, median of %d" % m,
         ms(statistics.median(run_trips)), ""),
        ("Remote query round trip while monitoring, worst of %d" % m, ms(max(run_trips)), ""),
        (f"CPU idle while a client polls {POLL_HZ}×/s, {seconds:.0f} s", f"{idle_polled:.2f} %",
         f"same program idle, no client's queries: {idle:.2f} %"),
        (f"CPU while monitoring and a client polls {POLL_HZ}×/s, {seconds:.0f} s",
         f"{run_polled:.2f} %", f"same program monitoring, no client's queries: {run:.2f} %"),
    ]
    text = [BEGIN, "", f"Remote control, {time.strftime('%Y-%m-%d %H:%M')} "
            "(the real program under Xvfb, paced simulator, a client on loopback):", "",
            "| Figure | Program | Reference |", "|---|---|---|"]
    text += [f"| {a} | {b} | {c} |" for a, b, c in rows]
    text += ["", END]
    block = "\n".join(text) + "\n"
    print(block)
    old = open(args.out).read() if os.path.exists(args.out) else ""
    if BEGIN in old and END in old:
        new = old[:old.index(BEGIN)] + block + old[old.index(END) + len(END) + 1:]
    else:
        new = old.rstrip("\n") + "\n\n" + block
    with open(args.out, "w") as f:
        f.write(new)


if __name__ == "__main__":
    main()
