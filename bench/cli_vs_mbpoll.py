#!/usr/bin/env python3
"""kx4816n-cli read --count N against Debian's mbpoll, in one run.

Usage: python3 bench/cli_vs_mbpoll.py BUILD_DIR [N [RUNS]]
       python3 bench/cli_vs_mbpoll.py --instructions BUILD_DIR [N]

Both read the same 6 holding registers (0 to 5) from address 1 of kx4816n-sim
on a pseudo-terminal, N times back to back in one process each (mbpoll polls an
address list of N times address 1 once), first unpaced, then with the
simulator pacing its replies at the 9600 baud the master set. Prints
transactions per second and CPU time (user + system) per transaction of each
master, each the median of RUNS runs (default 3) taken in turn, and at 9600
baud the time per exchange against the line's limit (request and reply at
10 bits a byte and 3.5 characters of silence after each: 33.3 ms) and against
what the pty takes (only the reply is paced: 17.7 ms). Each figure is the
median, with the range of the runs in brackets; a third row gives the ratio of
the two masters within each run (transactions/s and CPU, ours over mbpoll's).
Each run also reads once with each master and starts a bare Qt Core program (the
application object made, nothing else): a transaction's CPU without the start is
the difference of the N-read and 1-read runs over N - 1, the start (and end) is
the 1-read run less one transaction, beside the bare Qt Core program's whole CPU.

With --instructions, each master runs once for 1 and once for N reads
(default 200) under valgrind's callgrind, unpaced: the instructions of a
process's start and end (the 1-read run, less one transaction), and of each
further transaction; counts that a loaded machine does not move.
"""

import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time

REGISTERS = 6
# Request 8 bytes, reply 5 + 2 * 6, 10 bits a byte at 8N1, and the 3.5
# characters of silence that end each frame.
LINE_BITS = (8 + 5 + 2 * REGISTERS) * 10 + 2 * 35
PTY_BITS = (5 + 2 * REGISTERS) * 10


def start_sim(sim, extra):
    runtime = tempfile.mkdtemp()
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    proc = subprocess.Popen([sim, "--no-link"] + extra, stdout=subprocess.PIPE, env=env, text=True)
    line = proc.stdout.readline()
    return proc, line.split()[1]


def measure(argv, expect_lines):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    lines = done.stdout.splitlines()
    if done.returncode != 0 or not expect_lines(lines):
        sys.exit(f"{argv[0]} failed ({done.returncode}): {done.stderr.strip()[:300]}")
    return wall, cpu


def bare_qtcore(build):
    return [os.path.join(build, "bench", "bench_bare_qtcore")]


def masters(cli, pty, n):
    return (
        ("kx4816n-cli", [cli, "read", "--port", pty, "--baud", "9600", "--address", "1",
                         "--count", str(n), "--format", "csv"],
         lambda lines: len(lines) == n + 1),
        ("mbpoll", ["mbpoll", "-m", "rtu", "-b", "9600", "-P", "none", "-t", "4", "-0", "-r", "0",
                    "-c", str(REGISTERS), "-1", "-a", ",".join(["1"] * n), pty],
         lambda lines: sum(l.startswith("[5]:") for l in lines) == n),
    )


def instructions(argv):
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    found = re.search(r"Collected : (\d+)", done.stderr)
    if done.returncode != 0 or not found:
        sys.exit(f"{argv[0]} under callgrind failed ({done.returncode}): {done.stderr.strip()[-300:]}")
    return int(found.group(1))


def count_instructions(build, n):
    sim = os.path.join(build, "sim", "kx4816n-sim")
    cli = os.path.join(build, "src", "cli", "kx4816n-cli")
    print(f"instructions (callgrind), unpaced; 1 and {n} reads of {REGISTERS} registers")
    print(f"{'master':12} {'start+end':>12} {'per transaction':>16}")
    proc, pty = start_sim(sim, [])
    try:
        for (name, one, _), (_, many, _) in zip(masters(cli, pty, 1), masters(cli, pty, n)):
            single = instructions(one)
            each = (instructions(many) - single) / (n - 1)
            print(f"{name:12} {single - each:12,.0f} {each:16,.0f}", flush=True)
    finally:
        proc.terminate()
        proc.wait()


def spread(values, scale, digits):
    values = sorted(scale(v) for v in values)
    return f"{statistics.median(values):.{digits}f} [{values[0]:.{digits}f}-{values[-1]:.{digits}f}]"


def print_start(label, n, results, once, floor):
    """A transaction's CPU without the start, and the start's, of each master and run."""
    each = {name: [(many - one) / (n - 1) for (_, many), (_, one) in zip(results[name], once[name])]
            for name in results}
    for name in results:
        starts = [one - t for (_, one), t in zip(once[name], each[name])]
        print(f"{label:10} {name:12} without the start {spread(each[name], lambda c: 1e6 * c, 1)} us a transaction; "
              f"start and end {spread(starts, lambda c: 1e3 * c, 2)} ms", flush=True)
    (_, ours), (_, peer) = each.items()
    print(f"{label:10} {'ratio':12} without the start {spread([o / p for o, p in zip(ours, peer)], lambda r: r, 2)}"
          f"   kx4816n-cli over mbpoll, run by run", flush=True)
    print(f"{label:10} {'bare Qt Core':12} whole process {spread([c for _, c in floor], lambda c: 1e3 * c, 2)} ms"
          f"   the start's floor for a program on Qt", flush=True)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "--instructions":
        count_instructions(sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else 200)
        return
    if len(sys.argv) not in (2, 3, 4):
        sys.exit(__doc__)
    build = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) >= 3 else 1000
    runs = int(sys.argv[3]) if len(sys.argv) == 4 else 3
    sim = os.path.join(build, "sim", "kx4816n-sim")
    cli = os.path.join(build, "src", "cli", "kx4816n-cli")
    print(f"{n} reads of {REGISTERS} registers, back to back; kx4816n-sim on a pty; median of {runs} runs")
    print(f"{'':10} {'master':12} {'transactions/s':>24} {'ms/exchange':>20} {'CPU us/transaction':>22}")
    for label, extra in (("unpaced", []), ("9600 baud", ["--pace"])):
        proc, pty = start_sim(sim, extra)
        try:
            runners = masters(cli, pty, n)
            singles = {name: (argv, check) for name, argv, check in masters(cli, pty, 1)}
            results = {name: [] for name, _, _ in runners}
            once = {name: [] for name, _, _ in runners}
            floor = []
            for _ in range(runs):
                for name, argv, check in runners:
                    results[name].append(measure(argv, check))
                    once[name].append(measure(*singles[name]))
                floor.append(measure(bare_qtcore(build), lambda lines: True))
            for name, _, _ in runners:
                walls = [w for w, _ in results[name]]
                cpus = [c for _, c in results[name]]
                ms = 1000 * statistics.median(walls) / n
                row = (f"{label:10} {name:12} {spread(walls, lambda w: n / w, 1):>24} "
                       f"{spread(walls, lambda w: 1000 * w / n, 2):>20} {spread(cpus, lambda c: 1e6 * c / n, 1):>22}")
                if extra:
                    line = 1000 * LINE_BITS / 9600
                    paced = 1000 * PTY_BITS / 9600
                    row += f"   line {line:.1f} ms: {ms / line:.0%}; pty {paced:.1f} ms: {ms / paced:.0%}"
                print(row, flush=True)
            # The machine's load moves both masters of a run alike: the ratio within each run.
            (_, ours), (_, peer) = ((name, results[name]) for name, _, _ in runners)
            rates = [pw / ow for (ow, _), (pw, _) in zip(ours, peer)]
            cpus = [oc / pc for (_, oc), (_, pc) in zip(ours, peer)]
            print(f"{label:10} {'ratio':12} {spread(rates, lambda r: r, 2):>24} {'':>20} "
                  f"{spread(cpus, lambda r: r, 2):>22}   kx4816n-cli over mbpoll, run by run", flush=True)
            print_start(label, n, results, once, floor)
        finally:
            proc.terminate()
            proc.wait()


if __name__ == "__main__":
    main()
