#!/usr/bin/env python3
"""kx4816n-cli watch over 30 sensors for an hour, beside mbpoll polling 30 more.

Usage: python3 bench/watch_vs_mbpoll.py BUILD_DIR [MINUTES [SENSORS]]

kx4816n-sim --pace --addresses 1,...,SENSORS (default 30) on a pseudo-terminal,
in a runtime folder of the run's own; a mosquitto on 127.0.0.1 at a free port;
mosquitto_sub counting what reaches it; and

    kx4816n-cli watch --port PTY --address 1-SENSORS --every 10s --csv FILE
                      --mqtt mqtt://127.0.0.1:PORT --topic bench

for MINUTES (default 60). Beside it, on a second simulator of its own, Debian's
mbpoll reads the same six registers of the same addresses at the same rate
(its -l is a pause after each address, so 10 s / SENSORS), printing to a file.
Every minute it samples each master's CPU (utime + stime, /proc/PID/stat) and
resident memory (VmRSS), and at the end prints the readings recorded and
received, CPU per minute and in all, memory at start, min, max and end with its
slope per hour after the first five minutes, the journal's size, and how long a
period's readings took against what the line takes for them.
"""

import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

EVERY_S = 10
BAUD = 9600
REGISTERS = 6
TICK = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")
# Request 8 bytes, reply 5 + 2 * 6, 10 bits a byte at 8N1, 3.5 characters of silence behind each frame.
LINE_MS = 1000 * ((8 + 5 + 2 * REGISTERS) * 10 + 2 * 35) / BAUD
# On the pty only the reply is paced.
PTY_MS = 1000 * (5 + 2 * REGISTERS) * 10 / BAUD
SETTLE_MIN = 5


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for(path, words, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if os.path.exists(path) and words in open(path, errors="replace").read():
            return
        time.sleep(0.05)
    sys.exit(f"no '{words}' in {path} within {seconds} s")


class Run:
    def __init__(self, folder, env):
        self.folder = folder
        self.env = env
        self.processes = []

    def start(self, name, argv):
        out = os.path.join(self.folder, name + ".out")
        with open(out, "w") as sink:
            proc = subprocess.Popen(argv, stdout=sink, stderr=subprocess.STDOUT, env=self.env)
        self.processes.append(proc)
        return proc, out

    def simulator(self, sim, name, addresses):
        _, out = self.start(name, [sim, "--no-link", "--pace", "--addresses", ",".join(map(str, addresses))])
        wait_for(out, "not linked")
        return open(out).read().split()[1]

    def stop(self):
        for proc in reversed(self.processes):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(30)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()


def usage(pid):
    """CPU seconds (user + system) and resident kB of a running process."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / TICK
    with open(f"/proc/{pid}/status") as status:
        rss = int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))
    return cpu, rss


def slope_per_hour(samples):
    """Least-squares slope of (minute, kB) in kB per hour."""
    n = len(samples)
    if n < 2:
        return 0.0
    mx = sum(m for m, _ in samples) / n
    my = sum(k for _, k in samples) / n
    sxx = sum((m - mx) ** 2 for m, _ in samples)
    return 60 * sum((m - mx) * (k - my) for m, k in samples) / sxx


def lines_of(path):
    if not os.path.exists(path):
        return 0
    with open(path) as lines:
        return sum(1 for _ in lines)


def peer_readings(path):
    """Reads mbpoll printed whole: the last of the six registers came."""
    with open(path, errors="replace") as lines:
        return sum(1 for line in lines if line.startswith("[5]:"))


def period_spans(csv):
    """Seconds from the first to the last reading of each whole period, from the CSV's time column."""
    with open(csv) as lines:
        rows = [line.split(",") for line in lines][1:]
    stamps = [time.mktime(time.strptime(r[0][:19], "%Y-%m-%dT%H:%M:%S")) + float("0" + r[0][19:23]) for r in rows]
    spans, first = [], 0
    for i in range(1, len(stamps) + 1):
        if i == len(stamps) or stamps[i] - stamps[i - 1] > EVERY_S / 2:
            spans.append(stamps[i - 1] - stamps[first])
            first = i
    return spans


def report(name, samples):
    minutes = [(m, c) for m, c, _, _ in samples]
    print(f"\n{name}: CPU % of a core per minute")
    per_minute = [100 * (c1 - c0) / ((m1 - m0) * 60) for (m0, c0), (m1, c1) in zip(minutes, minutes[1:])]
    for row in range(0, len(per_minute), 10):
        print("  " + " ".join(f"{p:5.3f}" for p in per_minute[row:row + 10]))
    print(f"  start-up and first period: {samples[0][1]:.2f} s CPU")
    cpu = samples[-1][1] - samples[0][1]
    span = (samples[-1][0] - samples[0][0]) * 60
    readings = samples[-1][3] - samples[0][3]
    print(f"  in all: {cpu:.2f} s CPU in {span / 60:.1f} min = {100 * cpu / span:.3f} % of a core; "
          f"{1e3 * cpu / max(readings, 1):.2f} ms per reading ({readings} readings in that time)")
    rss = [(m, k) for m, _, k, _ in samples]
    settled = [s for s in rss if s[0] >= SETTLE_MIN] or rss
    kb = [k for _, k in rss]
    print(f"  resident: start {kb[0]} kB, min {min(kb)}, max {max(kb)}, end {kb[-1]}; "
          f"slope from minute {settled[0][0]:.0f} on: {slope_per_hour(settled):+.0f} kB per hour")


def main():
    if len(sys.argv) not in (2, 3, 4):
        sys.exit(__doc__)
    build = sys.argv[1]
    minutes = float(sys.argv[2]) if len(sys.argv) >= 3 else 60
    sensors = int(sys.argv[3]) if len(sys.argv) == 4 else 30
    sim = os.path.join(build, "sim", "kx4816n-sim")
    cli = os.path.join(build, "src", "cli", "kx4816n-cli")
    mosquitto = shutil.which("mosquitto", path="/usr/sbin:/usr/local/sbin:" + os.environ.get("PATH", ""))
    addresses = list(range(1, sensors + 1))
    folder = tempfile.mkdtemp(prefix="watch-bench-")
    runtime = os.path.join(folder, "runtime")
    os.mkdir(runtime, 0o700)
    run = Run(folder, dict(os.environ, XDG_RUNTIME_DIR=runtime))
    try:
        port = free_port()
        conf = os.path.join(folder, "mosquitto.conf")
        with open(conf, "w") as c:
            c.write(f"listener {port} 127.0.0.1\nallow_anonymous true\npersistence false\nlog_dest stderr\n"
                    "user root\n")
        _, broker_out = run.start("mosquitto", [mosquitto, "-c", conf])
        wait_for(broker_out, "running")
        _, heard = run.start("subscriber", ["stdbuf", "-oL", "mosquitto_sub", "-d", "-h", "127.0.0.1", "-p",
                                            str(port), "-q", "1", "-v", "-t", "bench/+/reading"])
        wait_for(heard, "received SUBACK")

        ours_pty = run.simulator(sim, "sim-ours", addresses)
        peer_pty = run.simulator(sim, "sim-peer", addresses)
        csv = os.path.join(folder, "readings.csv")
        journal = os.path.join(folder, "readings.journal")
        ours, ours_out = run.start("watch", [cli, "watch", "--port", ours_pty, "--baud", str(BAUD),
                                             "--address", f"1-{sensors}", "--every", f"{EVERY_S}s", "--csv", csv,
                                             "--mqtt", f"mqtt://127.0.0.1:{port}", "--topic", "bench"])
        peer, peer_out = run.start("mbpoll", ["stdbuf", "-oL", "mbpoll", "-m", "rtu", "-b", str(BAUD), "-P", "none",
                                              "-t", "4", "-0", "-r", "0", "-c", str(REGISTERS),
                                              "-l", str(EVERY_S * 1000 // sensors),
                                              "-a", ",".join(map(str, addresses)), peer_pty])
        print(f"{sensors} sensors every {EVERY_S} s for {minutes:g} min at {BAUD} baud; files in {folder}",
              flush=True)
        print(f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, {os.cpu_count()} cores, "
              f"load {os.getloadavg()[0]:.1f}", flush=True)
        # The clock starts with the first period recorded, so that start-up is a figure of its own.
        deadline = time.monotonic() + 60
        while lines_of(csv) < sensors + 1 and time.monotonic() < deadline:
            time.sleep(0.05)
        start = time.monotonic()
        samples = {"watch": [], "mbpoll": []}
        journal_max = 0
        minute = 0
        while True:
            for name, proc, readings in (("watch", ours, lambda: lines_of(csv) - 1),
                                         ("mbpoll", peer, lambda: peer_readings(peer_out))):
                if proc.poll() is not None:
                    sys.exit(f"{name} ended early ({proc.returncode}); see {folder}")
                # stdbuf execs mbpoll in place, so its pid is mbpoll's own.
                samples[name].append((minute, *usage(proc.pid), readings()))
            journal_max = max(journal_max, os.path.getsize(journal) if os.path.exists(journal) else 0)
            print(f"minute {minute:3} (load {os.getloadavg()[0]:4.1f}): watch {samples['watch'][-1][1]:.2f} s CPU, {samples['watch'][-1][2]} kB; "
                  f"mbpoll {samples['mbpoll'][-1][1]:.2f} s, {samples['mbpoll'][-1][2]} kB", flush=True)
            if minute >= minutes:
                break
            step = min(1, minutes - minute)
            time.sleep(max(0, start + (minute + step) * 60 - time.monotonic()))
            minute += step
        run.stop()
        journal_end = os.path.getsize(journal) if os.path.exists(journal) else 0

        recorded = lines_of(csv) - 1
        with open(csv) as lines:
            good = sum(1 for line in list(lines)[1:] if ",ok" in line)
        received = sum(1 for line in open(heard, errors="replace") if line.startswith("bench/"))
        expected = sensors * (1 + int(minutes * 60 / EVERY_S))
        print(f"\nreadings recorded in the CSV: {recorded} ({good} ok; {expected} for the periods begun in the run)")
        print(f"readings received by the subscriber: {received}")
        print(f"journal: {journal_end} bytes once watch had ended, at most {journal_max} at a sample")
        spans = sorted(period_spans(csv))
        if spans:
            print(f"a period's {sensors} readings took {spans[len(spans) // 2]:.3f} s (median; max {spans[-1]:.3f} s); "
                  f"the paced replies alone {sensors * PTY_MS / 1000:.3f} s, a real line "
                  f"{sensors * LINE_MS / 1000:.3f} s: {100 * sensors * LINE_MS / (EVERY_S * 1000):.0f} % of the period")
        report("watch", samples["watch"])
        report(f"mbpoll (-l {EVERY_S * 1000 // sensors}, no file, no broker)", samples["mbpoll"])
    finally:
        run.stop()


if __name__ == "__main__":
    main()
