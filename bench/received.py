#!/usr/bin/env python3
"""Benchmark of editions as they arrive: the new edition as a text file,
as a ZIP and as a nodediff against the old one.

Usage: bench/received.py [BUILD_DIR]   (default: build-bench)

Makes the two editions of bench/bench.py (with first lines
that carry their day number and CRC), then, in three directories, the
old edition beside the new one as text, as a ZIP (zip -9) and as a
nodediff. Runs tarvo in each in turn, RUNS times, alternating with
`unzip -p` of the ZIP and `wc -l` of the old edition, and prints the
medians, what the ZIP and the nodediff cost on top of the text run, and
tarvo's peak memory in each case (GNU time, /usr/bin/time).

Targets: the ZIP costs at most the decompression on top of the text run;
the nodediff at most one reading of the old edition.
"""
import difflib
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "fuzz"))
import bench  # noqa: E402  (the editions)
import benchlib  # noqa: E402  (the build and the timing helpers)
from make_seeds import nodelist_crc  # noqa: E402

RUNS = int(os.environ.get("RUNS", "15"))


def edition(newer, day):
    """bench.py's edition, its first line naming the day and the CRC."""
    body = bench.edition(newer).encode("ascii")
    rest = body[body.index(b"\r\n") + 2:].rstrip(b"\x1a")
    first = b";A benchmark Nodelist -- Day number %03d : %d" % (day, nodelist_crc(rest))
    return first + b"\r\n" + rest + b"\x1a"


def nodediff(old, new):
    old_lines = old.rstrip(b"\x1a").split(b"\r\n")[:-1]
    new_lines = new.rstrip(b"\x1a").split(b"\r\n")[:-1]
    out = [old_lines[0]]
    matcher = difflib.SequenceMatcher(None, old_lines, new_lines, autojunk=False)
    for tag, i1, i2, j1, j2 in matcher.get_opcodes():
        if tag == "equal":
            out.append(b"C%d" % (i2 - i1))
            continue
        if i2 > i1:
            out.append(b"D%d" % (i2 - i1))
        if j2 > j1:
            out.append(b"A%d" % (j2 - j1))
            out.extend(new_lines[j1:j2])
    return b"\r\n".join(out) + b"\r\n\x1a"


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(benchlib.SRC, "build-bench")
    bin_dir = benchlib.build(build, ["tarvo", "tarvocfg"])
    tarvo = os.path.join(bin_dir, "tarvo")
    tarvocfg = os.path.join(bin_dir, "tarvocfg")
    zone, net = bench.net()
    old, new = edition(False, 100), edition(True, 107)
    diff = nodediff(old, new)
    with tempfile.TemporaryDirectory() as work:
        benchlib.private_state(work)
        dirs = {}
        for case in ("text", "zip", "nodediff"):
            d = os.path.join(work, case)
            os.mkdir(d)
            dirs[case] = d
            files = {"NODELIST.100": old}
            if case == "text":
                files["NODELIST.107"] = new
            elif case == "nodediff":
                files["NODEDIFF.107"] = diff
            for name, data in files.items():
                with open(os.path.join(d, name), "wb") as f:
                    f.write(data)
            if case == "zip":
                with open(os.path.join(d, "src.107"), "wb") as f:
                    f.write(new)
                os.rename(os.path.join(d, "src.107"), os.path.join(work, "NODELIST.107"))
                subprocess.run(["zip", "-q", "-9", "-j", os.path.join(d, "NODELIST.Z07"),
                                os.path.join(work, "NODELIST.107")], check=True)
                os.remove(os.path.join(work, "NODELIST.107"))
            for name in os.listdir(d):
                stamp = 1700000000 if name.endswith("100") else 1700600000
                os.utime(os.path.join(d, name), (stamp, stamp))
            subprocess.run([tarvocfg, "--set", os.path.join(d, "BENCH.CFG"),
                            "zoneNumber=%d" % zone, "netNumber=%d" % net,
                            "nodelistPath=NODELIST", "outputFile=BENCH.RPT"],
                           check=True, stdout=subprocess.DEVNULL)
        times = {key: [] for key in ("text", "zip", "nodediff", "unzip", "wc")}
        for _ in range(RUNS):
            for case, d in dirs.items():
                times[case].append(benchlib.run([tarvo, "BENCH.CFG"], d))
            times["unzip"].append(benchlib.run(["unzip", "-p", "NODELIST.Z07"], dirs["zip"]))
            times["wc"].append(benchlib.run(["wc", "-l", "NODELIST.100"], dirs["text"]))
        reports = set()
        for case, d in dirs.items():
            with open(os.path.join(d, "BENCH.RPT"), "rb") as f:
                reports.add(f.read())
        if len(reports) != 1:
            sys.exit("the three runs gave different reports")
        peaks = {case: benchlib.peak_memory_kb([tarvo, "BENCH.CFG"], d)
                 for case, d in dirs.items()}
    med = {key: statistics.median(values) * 1000 for key, values in times.items()}
    print("editions:         2 x %d lines; nodediff %d bytes" % (new.count(b"\n"), len(diff)))
    for case in ("text", "zip", "nodediff"):
        print("tarvo, new as %-9s %7.2f ms   peak %.1f MB" % (case + ":", med[case],
                                                             peaks[case] / 1024))
    print("unzip -p:         %7.2f ms" % med["unzip"])
    print("wc -l old:        %7.2f ms" % med["wc"])
    print("zip costs         %7.2f ms on top (target: at most unzip -p, %.2f ms)" %
          (med["zip"] - med["text"], med["unzip"]))
    print("nodediff costs    %7.2f ms on top (target: at most one reading of the old "
          "edition; tarvo reads both in %.2f ms)" % (med["nodediff"] - med["text"], med["text"]))
    # The same from each round on its own (its runs follow each other), as
    # the minimum and the median of the rounds' ratios.
    rounds = range(RUNS)
    zip_extra = [(times["zip"][i] - times["text"][i]) / times["unzip"][i] for i in rounds]
    diff_extra = [(times["nodediff"][i] - times["text"][i]) / (times["text"][i] / 2)
                  for i in rounds]
    print("per round: zip extra / unzip -p           min %5.2f  median %5.2f  (target <= 1)" %
          (min(zip_extra), statistics.median(zip_extra)))
    print("per round: nodediff extra / half the text run  min %5.2f  median %5.2f  (target <= 1)"
          % (min(diff_extra), statistics.median(diff_extra)))


if __name__ == "__main__":
    main()
