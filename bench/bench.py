#!/usr/bin/env python3
"""Benchmark of a whole tarvo run on two generated nodelist editions.

Usage: bench/bench.py [BUILD_DIR]   (default: build-bench)

Generates two editions of about 3 MB each in a temporary directory (five
zones of nets), the configured net with 2,700 entries (the most a node
table holds) at the very end of the last zone, and a few dozen changes
between the editions. A whole run reads both editions, writes the report,
copies it to the output file and posts it into a JAM base, as the bundled
example does. Prints, from RUNS (11) alternating pairs of a tarvo run and
`wc -l` over both editions, the minimum and the median of their ratios,
and tarvo's peak memory (maximum resident set size, through GNU time at
/usr/bin/time).
"""
import io
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

RUNS = int(os.environ.get("RUNS", "11"))
MEGABYTES = 3
NET_ENTRIES = 2699  # and the Host entry: 2,700


def net():
    """The configured net: (zone, net), the last of the last zone."""
    return benchlib.ZONES[-1], 100 + benchlib.nets_for_size(MEGABYTES) - 1


def edition(newer):
    """The text of the older or the newer edition."""
    text = io.StringIO(newline="")
    benchlib.write_edition_to(text, MEGABYTES, newer, {net()}, NET_ENTRIES)
    return text.getvalue()


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(benchlib.SRC, "build-bench")
    bin_dir = benchlib.build(build, ["tarvo", "tarvocfg"])
    tarvo = os.path.join(bin_dir, "tarvo")
    with tempfile.TemporaryDirectory(prefix="tarvobench") as work:
        benchlib.private_state(work)
        zone, number = net()
        benchlib.editions(work, MEGABYTES, {(zone, number)}, NET_ENTRIES)
        fields = benchlib.posting_fields(1, "MAIL/BENCH")
        fields.update(zoneNumber=str(zone), netNumber=str(number), topFile="", bottomFile="",
                      outputFile="BENCH.RPT")
        benchlib.configure(bin_dir, os.path.join(work, "BENCH.CFG"), **fields)
        run = lambda: benchlib.run([tarvo, "BENCH.CFG"], work, benchlib.POSTED)
        wc = lambda: benchlib.run(["wc", "-l", "NODELIST.100", "NODELIST.107"], work)
        pairs = benchlib.paired(run, wc, RUNS)
        peak = benchlib.peak_memory_kb([tarvo, "BENCH.CFG"], work)
        benchlib.check_report(os.path.join(work, "BENCH.RPT"))
        size = os.path.getsize(os.path.join(work, "NODELIST.107"))
    print("editions:        2 x %.1f MB, net %d:%d of %d entries at the end" %
          (size / 1e6, zone, number, NET_ENTRIES + 1))
    print("whole run (report, output copy, post into a JAM base) / wc -l of both editions,")
    print("%d pairs:        min %.2f, median %.2f (target at most 2)" %
          (RUNS, pairs.min(), pairs.median()))
    print("                 (tarvo median %s, wc median %s)" %
          (benchlib.ms(sorted(pairs.a)[len(pairs.a) // 2]),
           benchlib.ms(sorted(pairs.b)[len(pairs.b) // 2])))
    print("tarvo peak memory: %.1f MB (target under 10 MB)" % (peak / 1024))


if __name__ == "__main__":
    main()
