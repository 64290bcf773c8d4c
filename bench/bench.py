#!/usr/bin/env python3
"""Benchmark of a whole tarvo run on two large nodelist editions.

Usage: bench/bench.py [BUILD_DIR]   (default: build-release)

Generates two editions of 40,000 lines each in a temporary directory: many
nets of zones 1 and 2 first, the configured net 2:250 with 2,700 entries
at the very end, and a few hundred changes between the editions (new,
deleted, changed and down nodes). Prints, measured in the same run, the
median wall time of a tarvo run and of `wc -l` over both editions, their
ratio, and tarvo's peak memory (maximum resident set size, through GNU
time, /usr/bin/time).
"""
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

LINES = 40000
NET_ENTRIES = 2700
RUNS = 15


def node_line(keyword, number, rnd, flags_extra=""):
    name = "BBS_%d_%s" % (number, rnd.choice(["Alpha", "Beta", "Gamma", "Delta"]))
    town = rnd.choice(["London", "Leeds", "York", "Hull", "Bath", "Derby"])
    sysop = "Sysop_%d" % number
    return "%s,%d,%s,%s,%s,-Unpublished-,300,CM,XA,INA:bbs%d.example.org,IBN%s" % (
        keyword, number, name, town, sysop, number, flags_extra)


def edition(newer):
    rnd = random.Random(1)  # the same filler in both editions
    lines = [";A benchmark nodelist", ";"]
    target = LINES - NET_ENTRIES  # lines before the configured net's Host line
    zone = 1
    lines.append("Zone,1,North_America,Toronto,ZC,-Unpublished-,300,CM")
    net = 100
    while len(lines) < target:
        if zone == 1 and len(lines) > target // 2:
            zone = 2
            lines.append("Zone,2,Europe,Brussels,ZC,-Unpublished-,300,CM")
            continue
        lines.append("Host,%d,Net_%d,Somewhere,NC,-Unpublished-,300,CM" % (net, net))
        for n in range(1, 60):
            if len(lines) >= target:
                break
            lines.append(node_line("", n, rnd))
        net += 1
    lines.append("Host,250,British_Net,London,NC,-Unpublished-,300,CM")
    change = random.Random(2)
    picks = change.sample(range(1, NET_ENTRIES), 300)
    deleted, changed, down = set(picks[:100]), set(picks[100:250]), set(picks[250:])
    for n in range(1, NET_ENTRIES):
        if newer:
            if n in deleted:
                lines.append(node_line("", 5000 + n, rnd))  # a new node in its place
            elif n in down:
                lines.append(node_line("Down", n, rnd))
            elif n in changed:
                lines.append(node_line("", n, rnd, ",U,ENC"))
            else:
                lines.append(node_line("", n, rnd))
        else:
            lines.append(node_line("", n, rnd))
    assert len(lines) == LINES, len(lines)
    return "\r\n".join(lines) + "\r\n\x1a"


def timed(argv, cwd):
    start = time.perf_counter()
    code = subprocess.call(argv, cwd=cwd, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if code != 0:
        sys.exit("%s failed with %d" % (argv[0], code))
    return elapsed


def peak_memory_kb(argv, cwd):
    """Maximum resident set size through GNU time. (The rusage of a child
    forked from Python would count the interpreter's pages too.)"""
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, cwd=cwd,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    return int(out.stderr.decode().strip().splitlines()[-1])


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-release"
    tarvo = os.path.abspath(os.path.join(build, "bin", "tarvo"))
    if not os.path.exists(tarvo):
        sys.exit("no %s: build a release first, e.g. cmake -S . -B build-release "
                 "-DCMAKE_BUILD_TYPE=Release -DTARVO_TESTS=OFF && cmake --build "
                 "build-release -j2" % tarvo)
    with tempfile.TemporaryDirectory() as work:
        # The runs keep their state here, not in the user's state directory.
        os.environ["XDG_STATE_HOME"] = os.path.join(work, "state")
        for name, newer, stamp in (("NODELIST.100", False, 1700000000),
                                   ("NODELIST.107", True, 1700600000)):
            path = os.path.join(work, name)
            with open(path, "w", newline="", encoding="ascii") as f:
                f.write(edition(newer))
            os.utime(path, (stamp, stamp))
        subprocess.run([os.path.join(os.path.dirname(tarvo), "tarvocfg"), "--set",
                        os.path.join(work, "BENCH.CFG"), "zoneNumber=2", "netNumber=250",
                        "nodelistPath=NODELIST", "outputFile=BENCH.RPT"], check=True)
        tarvo_times, wc_times = [], []
        for _ in range(RUNS):
            tarvo_times.append(timed([tarvo, "BENCH.CFG"], work))
            wc_times.append(timed(["wc", "-l", "NODELIST.100", "NODELIST.107"], work))
        peak = peak_memory_kb([tarvo, "BENCH.CFG"], work)
        with open(os.path.join(work, "BENCH.RPT"), "rb") as f:
            report = f.read().decode("latin-1")
        for total in ("NEW nodes     : 100", "deleted nodes : 100", "down nodes    : 50",
                      "changed nodes : 200"):
            if "Total number of " + total not in report:
                sys.exit("unexpected report: no line " + total)
    tarvo_median = statistics.median(tarvo_times)
    wc_median = statistics.median(wc_times)
    print("editions:            2 x %d lines, net 2:250 of %d entries at the end" %
          (LINES, NET_ENTRIES))
    print("tarvo run (median):  %.2f ms" % (tarvo_median * 1000))
    print("wc -l (median):      %.2f ms" % (wc_median * 1000))
    print("ratio:               %.2f (target at most 2)" % (tarvo_median / wc_median))
    print("tarvo peak memory:   %.1f MB (target under 10 MB)" % (peak / 1024))


if __name__ == "__main__":
    main()
