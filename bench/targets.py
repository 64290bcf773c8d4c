#!/usr/bin/env python3
"""The speed targets, measured in one run, each ratio printed beside its
target (the minimum and the median of the ratios of alternating pairs).

Usage: bench/targets.py [--only NAME,...] [BUILD_DIR]   (default: build-bench)

  report   a run that builds the report (no output file, no post) against
           `wc -l` of both editions, on generated editions of 4, 40 and
           400 MB (SIZES, in MB), the configured net at the start, in the
           middle and at the end of the first, a middle and the last zone
  bignet   the same on 4 MB editions whose configured net is full (2,690
           entries, the table holds 2,700), at the start, in the middle and
           at the end of the last zone
  flushes  fdatasync and fsync calls of whole runs (output copy and post
           into a JAM, a Squish and a *.MSG base, the first run creating
           it), counted with strace, and how often one descriptor was
           flushed again with nothing written to it in between
  msgdir   a post into a *.MSG directory of 30,000 messages against one
           into an empty directory: in-process and as whole tarvo runs
  squish   the same for a Squish base of 100,000 messages (SQUISH_MESSAGES)
           with maximum 0, then reading every message of it
  jam      the same for a JAM base of 100,000 messages
  state    a --new-only run whose reported pairs hold 1,000 records against
           one whose list holds 1: a pair reported before (exit 1), a
           new pair that the run reports and records, and the same when
           the record finds the list's log full and writes the list whole
  archive  a report-only run whose new edition is a ZIP against the run on
           the plain edition plus 1.1x `unzip -p` of its member, on editions
           of ARCHIVE_MB (default 30; an archived edition unpacks to
           32 MiB at most) whose first lines name their CRC: the member is
           unpacked once, and checked as it is read

RUNS pairs per ratio (default 11). Editions and bases are made in a
temporary directory (TMPDIR) and removed at the end; the 400 MB editions
need about 1 GB of disk. With REPORTS=DIR the report of every generated
case is kept in DIR, to compare two builds with cmp.
"""
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

RUNS = int(os.environ.get("RUNS", "11"))
ALL = ("report", "bignet", "flushes", "msgdir", "squish", "jam", "state", "archive")


def row(measure, pairs, target):
    print("  %-52s min %5.2f  median %5.2f   target <= %s   (A median %s, B median %s)" %
          (measure, pairs.min(), pairs.median(), target, benchlib.ms(statistics.median(pairs.a)),
           benchlib.ms(statistics.median(pairs.b))))
    sys.stdout.flush()


def tarvo_run(bin_dir, work, cfg, expect=None):
    return lambda: benchlib.run([os.path.join(bin_dir, "tarvo"), cfg], work, expect)


def measure_report(bin_dir, work):
    print("1. Reading: a report-only run / wc -l of both editions")
    sizes = [int(s) for s in os.environ.get("SIZES", "4 40 400").split()]
    keep = os.environ.get("REPORTS")
    wc = lambda: benchlib.run(["wc", "-l", "NODELIST.100", "NODELIST.107"], work)
    for size in sizes:
        nets = benchlib.editions(work, size)
        for label, zone, net in benchlib.placements(nets):
            cfg = "Z%dN%d.CFG" % (zone, net)
            fields = dict(zoneNumber=str(zone), netNumber=str(net), nodelistPath="NODELIST")
            # The report of the case, checked (and kept), then the timed
            # runs without the output file.
            benchlib.configure(bin_dir, os.path.join(work, cfg), outputFile="CHECK.RPT", **fields)
            tarvo_run(bin_dir, work, cfg)()
            benchlib.check_report(os.path.join(work, "CHECK.RPT"))
            if keep:
                os.makedirs(keep, exist_ok=True)
                shutil.copy(os.path.join(work, "CHECK.RPT"),
                            os.path.join(keep, "%dMB-zone%d-net%d.rpt" % (size, zone, net)))
            benchlib.configure(bin_dir, os.path.join(work, cfg), outputFile="")
            pairs = benchlib.paired(tarvo_run(bin_dir, work, cfg), wc, RUNS)
            row("%d MB, %s" % (size, label), pairs, "1.5" if size < 10 else "1.2")
        for name in ("NODELIST.100", "NODELIST.107", "CHECK.RPT"):
            os.remove(os.path.join(work, name))


BIG_NET_ENTRIES = 2690


def measure_bignet(bin_dir, work):
    print("1b. A full net: a report-only run / wc -l of both editions, 4 MB, %d entries" %
          BIG_NET_ENTRIES)
    wc = lambda: benchlib.run(["wc", "-l", "NODELIST.100", "NODELIST.107"], work)
    nets = benchlib.nets_for_size(4)
    last = benchlib.ZONES[-1]
    for label, net in (("start", 100), ("middle", 100 + nets // 2), ("end", 100 + nets - 1)):
        benchlib.editions(work, 4, {(last, net)}, BIG_NET_ENTRIES)
        cfg = "BIG%d.CFG" % net
        fields = dict(zoneNumber=str(last), netNumber=str(net), nodelistPath="NODELIST")
        benchlib.configure(bin_dir, os.path.join(work, cfg), outputFile="CHECK.RPT", **fields)
        tarvo_run(bin_dir, work, cfg)()
        benchlib.check_report(os.path.join(work, "CHECK.RPT"))
        benchlib.configure(bin_dir, os.path.join(work, cfg), outputFile="")
        pairs = benchlib.paired(tarvo_run(bin_dir, work, cfg), wc, RUNS)
        row("4 MB, full net at the last zone's %s" % label, pairs, "1.5")
    for name in ("NODELIST.100", "NODELIST.107", "CHECK.RPT"):
        os.remove(os.path.join(work, name))


SYNCS = ("fdatasync", "fsync")
WRITES = ("write", "pwrite64", "writev", "pwritev", "pwritev2", "ftruncate", "fallocate")
CALL = re.compile(r"^(\d+)\s+(\w+)\((-?\d+|AT_FDCWD)?[,)]?(.*)= (-?\d+)")


OPENED = re.compile(r'"([^"]*)"')


def count_flushes(trace):
    """Flush calls in an strace -f log; the flushes of a descriptor that
    nothing was written to since its last flush; and the descriptors
    flushed more than once while open, by the name they were opened with."""
    counts = {s: 0 for s in SYNCS}
    repeated = 0
    clean = set()  # (pid, fd) flushed and not written since
    names = {}     # (pid, fd) -> name it was opened with
    flushes = {}   # (pid, fd) -> flushes since it was opened
    several = []
    with open(trace) as f:
        for line in f:
            m = CALL.match(line)
            if not m or int(m.group(5)) < 0:
                continue
            pid, call, arg, rest, result = m.groups()
            key = (pid, arg)
            if call in SYNCS:
                counts[call] += 1
                if key in clean:
                    repeated += 1
                clean.add(key)
                flushes[key] = flushes.get(key, 0) + 1
            elif call in WRITES:
                clean.discard(key)
            elif call == "close":
                clean.discard(key)
                if flushes.get(key, 0) > 1:
                    several.append("%s %dx" % (names.get(key, "?"), flushes[key]))
                flushes.pop(key, None)
            elif call in ("openat", "open"):
                opened = OPENED.search(rest)
                names[(pid, result)] = opened.group(1) if opened else "?"
                clean.discard((pid, result))
                flushes.pop((pid, result), None)
    for key, n in flushes.items():  # left open until the end
        if n > 1:
            several.append("%s %dx" % (names.get(key, "?"), n))
    return counts, repeated, several


def measure_flushes(bin_dir, work):
    print("2. Flushes of whole runs with output copy and post (strace -f)")
    if shutil.which("strace") is None:
        print("  skipped: no strace")
        return
    benchlib.example_job(work)
    trace = os.path.join(work, "trace")
    for fmt, name, base in ((1, "JAM", "MAIL/NLCHANGE"), (2, "Squish", "SQUISH"),
                            (0, "*.MSG", "MSGDIR")):
        cfg = os.path.join(work, "FLUSH%d.CFG" % fmt)
        benchlib.configure(bin_dir, cfg, **benchlib.posting_fields(fmt, base))
        for which in ("first run (creates the base)", "second run"):
            benchlib.run(["strace", "-f", "-qq", "-o", trace, "-e", "signal=none", "-e",
                          "trace=" + ",".join(SYNCS + WRITES + ("close", "openat")),
                          os.path.join(bin_dir, "tarvo"), cfg], work, benchlib.POSTED)
            counts, repeated, several = count_flushes(trace)
            print("  %-6s %-30s fdatasync %d, fsync %d; flushed again unchanged: %d "
                  "(target 0)" % (name, which, counts["fdatasync"], counts["fsync"], repeated))
            if several:
                print("         flushed more than once while open: " +
                      ", ".join(several).replace(work + "/", ""))


def post_pair(bin_dir, work, spec_a, spec_b):
    out = subprocess.run([os.path.join(bin_dir, "post_bench"), "pair", str(RUNS), spec_a, spec_b],
                         cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if out.returncode != 0:
        return None, (out.stderr.decode().strip() or "failed").splitlines()[-1]
    m = re.search(r"ratio min ([\d.]+) median ([\d.]+); (.*)", out.stdout.decode())
    return (float(m.group(1)), float(m.group(2))), m.group(3)


def post_rows(bin_dir, work, number, what, fmt, full, empty, prepare_empty, target):
    """In-process posts, then whole tarvo runs, into full against empty."""
    letter = {0: "F", 1: "J", 2: "S"}[fmt]
    ratios, detail = post_pair(bin_dir, work, letter + full, letter + empty)
    if ratios is None:
        print("  %-52s %s" % (what + ", in-process", "refused: " + detail))
    else:
        print("  %-52s min %5.2f  median %5.2f   target <= %s   (%s)" %
              ((what + ", in-process",) + ratios + (target, detail)))
    benchlib.example_job(work)
    for cfg, base in (("FULL.CFG", full), ("EMPTY.CFG", empty)):
        benchlib.configure(bin_dir, os.path.join(work, cfg), **benchlib.posting_fields(fmt, base))
    try:
        pairs = benchlib.paired(tarvo_run(bin_dir, work, "FULL.CFG", benchlib.POSTED),
                                tarvo_run(bin_dir, work, "EMPTY.CFG", benchlib.POSTED), RUNS,
                                prepare_b=prepare_empty)
    except SystemExit as e:
        print("  %-52s refused: %s" % (what + ", whole tarvo runs", e))
        return
    row(what + ", whole tarvo runs", pairs, target)


def tool(bin_dir, *args, cwd):
    subprocess.run([os.path.join(bin_dir, "post_bench")] + list(args), cwd=cwd, check=True)


def measure_msgdir(bin_dir, work):
    print("3. *.MSG: a post into 30,000 messages / a post into an empty directory")
    tool(bin_dir, "fill", "Ffull", "30000", cwd=work)

    def empty():
        shutil.rmtree(os.path.join(work, "empty"), ignore_errors=True)
        os.mkdir(os.path.join(work, "empty"))

    post_rows(bin_dir, work, 3, "30,000 messages", 0, "full", "empty", empty, "1.5")


def measure_squish(bin_dir, work):
    count = int(os.environ.get("SQUISH_MESSAGES", "100000"))
    print("4. Squish: a post into %d messages (maximum 0) / a post into an empty base" % count)
    tool(bin_dir, "fill", "Sbig", str(count), cwd=work)

    def empty():
        for ext in (".sqd", ".sqi", ".sql"):
            if os.path.exists(os.path.join(work, "fresh" + ext)):
                os.remove(os.path.join(work, "fresh" + ext))
        tool(bin_dir, "fill", "Sfresh", "0", cwd=work)

    post_rows(bin_dir, work, 4, "%d messages" % count, 2, "big", "fresh", empty, "1.2")
    tool(bin_dir, "readall", "Sbig", cwd=work)


def measure_jam(bin_dir, work):
    print("JAM: a post into 100,000 messages / a post into an empty base")
    jam_tool = os.path.join(bin_dir, "jam_tool")
    subprocess.run([jam_tool, "create", "big"], cwd=work, check=True)
    subprocess.run([jam_tool, "fill", "big", "100000"], cwd=work, check=True)

    def empty():
        for ext in (".jhr", ".jdt", ".jdx", ".jlr"):
            if os.path.exists(os.path.join(work, "fresh" + ext)):
                os.remove(os.path.join(work, "fresh" + ext))
        subprocess.run([jam_tool, "create", "fresh"], cwd=work, check=True)

    post_rows(bin_dir, work, 0, "100,000 messages", 1, "big", "fresh", empty, "1.2")
    tool(bin_dir, "readall", "Jbig", cwd=work)


def fnv1a64(texts):
    """The job's key in the index of the reported pairs (docs/state.md)."""
    h = 14695981039346656037
    for text in texts:
        for b in text + b"\0":
            h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def pair_record(config, zone, net, new_path, old_path):
    """A record (versions 2 and 3) of a job that reported and posted its pair."""
    def text(b, wide=False):
        return (struct.pack("<H", len(b)) if wide else bytes([len(b)])) + b

    def edition(path):
        return text(path, True) + struct.pack("<II", 35270, 0x58901234) + \
            text(b";A Fidonet Nodelist for Friday, December 13, 2024 -- Day number 348 : 12345")
    return (text(config, True) + text(zone) + text(net) + edition(new_path) + edition(old_path) +
            bytes([0]) + struct.pack("<i", 41) + text(b"2:250/0.0 5a3c0412"))


def pair_list(records):
    """A list of (key, record bytes), oldest first, as tarvo writes it whole
    (version 3, its log empty)."""
    head = b"TVRP" + struct.pack("<HHI", 3, 0, len(records))
    offset = len(head) + 16 * len(records)
    index = b""
    for key, record in records:
        index += struct.pack("<QII", key, offset, len(record))
        offset += len(record)
    return head + index + b"".join(r for _, r in records)


def log_entry(key, record):
    """An entry of a list's log: the record's length, the job's key, the
    record, and the FNV-1a (64 bits) of the three."""
    entry = struct.pack("<IQ", len(record), key) + record
    h = 14695981039346656037
    for b in entry:
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return entry + struct.pack("<Q", h)


def others(count):
    """The records of count other jobs, each a net of its own."""
    records = []
    for i in range(count):
        config = b"/srv/fido/jobs/net%d/NET%d.CFG" % (i, i)
        net = b"%d" % (1000 + i)
        records.append((fnv1a64([config, b"2", net]),
                        pair_record(config, b"2", net, b"/srv/fido/nodelist/NODELIST.348",
                                    b"/srv/fido/nodelist/NODELIST.341")))
    return records


def measure_state(bin_dir, work):
    print("6. State: a --new-only run with 1,000 reported pairs / one with 1")
    benchlib.example_job(work)
    cfg = "NET250.CFG"
    fields = benchlib.posting_fields(0, "MAIL")
    fields.update(sendMessage="0")
    benchlib.configure(bin_dir, os.path.join(work, cfg), **fields)
    argv = [os.path.join(bin_dir, "tarvo"), "--new-only", cfg]
    # A state directory for A and one for B, so that neither run needs its
    # list written again before it.
    homes = [os.path.join(work, name) for name in ("stateA", "stateB")]

    def reported(home):
        return os.path.join(home, "tarvo", "reported")

    def timed(code, home):
        env = dict(os.environ, XDG_STATE_HOME=home)

        def once():
            start = time.perf_counter()
            out = subprocess.run(argv, cwd=work, env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
            elapsed = time.perf_counter() - start
            if out.returncode != code:
                sys.stderr.write(out.stdout.decode("latin-1") + out.stderr.decode("latin-1"))
                sys.exit("%s: exit code %d, not %d" % (" ".join(argv), out.returncode, code))
            return elapsed
        return once

    def holding(home, records):
        # Written and flushed before the timed run, so that its write-back
        # does not fall into the run.
        data = pair_list(records)

        def put():
            with open(reported(home), "wb") as f:
                f.write(data)
                f.flush()
                os.fsync(f.fileno())
        return put

    # The job's own record, as tarvo writes it: the list of one.
    for home in homes:
        subprocess.run(argv, cwd=work, env=dict(os.environ, XDG_STATE_HOME=home),
                       stdout=subprocess.DEVNULL, check=True)
    with open(reported(homes[1]), "rb") as f:
        one = f.read()
    assert struct.unpack("<I", one[8:12])[0] == 1
    own = (struct.unpack("<Q", one[12:20])[0], one[28:])
    crowd = others(1000)

    # Reported before (nothing is written): the job's record among 999
    # others, or alone.
    holding(homes[0], crowd[:999] + [own])()
    holding(homes[1], [own])()
    pairs = benchlib.paired(timed(1, homes[0]), timed(1, homes[1]), RUNS)
    row("a pair reported before, 1,000 records", pairs, "1.05")
    # A new pair: the list holds other jobs only; the run reports, copies
    # and records its pair, so each run starts from the list again.
    pairs = benchlib.paired(timed(0, homes[0]), timed(0, homes[1]), RUNS,
                            holding(homes[0], crowd), holding(homes[1], crowd[:1]))
    row("a new pair reported and recorded, 1,000 records", pairs, "1.05")
    appended = statistics.median(pairs.a)
    # The record that finds the log full (32 entries, kMaxReportedLogEntries)
    # writes the list whole: one in 33, so a job's records cost, on average,
    # what 32 appends and one whole write do.
    full = pair_list(crowd[:968]) + b"".join(log_entry(k, r) for k, r in crowd[968:])

    def holding_full():
        with open(reported(homes[0]), "wb") as f:
            f.write(full)
            f.flush()
            os.fsync(f.fileno())
    whole = benchlib.paired(timed(0, homes[0]), timed(0, homes[1]), RUNS, holding_full,
                            holding(homes[1], crowd[:1]))
    row("the same, the log full: the list written whole", whole, "-   ")
    mean_a = (32 * appended + statistics.median(whole.a)) / 33
    mean_b = (32 * statistics.median(pairs.b) + statistics.median(whole.b)) / 33
    print("  %-52s median %5.2f   target <= 1.05" % (
        "one record in 33 written whole, on average", mean_a / mean_b))
    sys.stdout.flush()


def with_crc(path, day):
    """Gives the edition at path a first line that names its day and the
    CRC of the rest (binascii's CRC-16 is the nodelist's: 1021h from 0)."""
    import binascii
    with open(path, "rb") as f:
        data = f.read()
    rest = data[data.index(b"\r\n") + 2:].rstrip(b"\x1a")
    first = b";A Generated nodelist -- Day number %03d : %05d" % (day, binascii.crc_hqx(rest, 0))
    with open(path, "wb") as f:
        f.write(first + b"\r\n" + rest + b"\x1a")


def measure_archive(bin_dir, work):
    size = int(os.environ.get("ARCHIVE_MB", "30"))
    print("6. An archive read once: (ZIP run - plain run) / `unzip -p` of the member, %d MB" % size)
    plain = os.path.join(work, "plain")
    zipped = os.path.join(work, "zipped")
    os.mkdir(plain)
    nets = benchlib.editions(plain, size)
    with_crc(os.path.join(plain, "NODELIST.100"), 100)
    with_crc(os.path.join(plain, "NODELIST.107"), 107)
    benchlib.stamp(os.path.join(plain, "NODELIST.100"), 1700000000)
    benchlib.stamp(os.path.join(plain, "NODELIST.107"), 1700600000)
    os.mkdir(zipped)
    shutil.copy2(os.path.join(plain, "NODELIST.100"), zipped)
    subprocess.run(["zip", "-q", "-9", os.path.join(zipped, "NODELIST.Z07"), "NODELIST.107"],
                   cwd=plain, check=True)
    benchlib.stamp(os.path.join(zipped, "NODELIST.Z07"), 1700600000)
    _, zone, net = benchlib.placements(nets)[0]
    for directory in (plain, zipped):
        benchlib.configure(bin_dir, os.path.join(directory, "NET.CFG"), zoneNumber=zone,
                           netNumber=net, nodelistPath="NODELIST")
    zip_run = tarvo_run(bin_dir, zipped, "NET.CFG", r"NODELIST\.Z07 \(New Nodelist")
    plain_run = tarvo_run(bin_dir, plain, "NET.CFG")
    unzip = lambda: benchlib.run(["sh", "-c", "unzip -p NODELIST.Z07 > /dev/null"], zipped)
    extra, zips, plains, unzips = [], [], [], []
    for _ in range(RUNS):
        a, b, c = zip_run(), plain_run(), unzip()
        zips.append(a)
        plains.append(b)
        unzips.append(c)
        extra.append((a - b) / c)
    print("  %-52s min %5.2f  median %5.2f   target <= 1.1   (ZIP run %s, plain run %s, "
          "unzip -p %s)" % ("ZIP run over the plain one / unzip -p", min(extra),
                            statistics.median(extra), benchlib.ms(statistics.median(zips)),
                            benchlib.ms(statistics.median(plains)),
                            benchlib.ms(statistics.median(unzips))))
    sys.stdout.flush()


def main():
    args = sys.argv[1:]
    only = ALL
    if len(args) >= 2 and args[0] == "--only":
        only = tuple(args[1].split(","))
        args = args[2:]
        unknown = [n for n in only if n not in ALL]
        if unknown:
            sys.exit("unknown measure %s; known: %s" % (", ".join(unknown), ", ".join(ALL)))
    bin_dir = benchlib.build(args[0] if args else os.path.join(benchlib.SRC, "build-bench"),
                             ["tarvo", "tarvocfg", "post_bench", "jam_tool"])
    print("pairs per ratio: %d" % RUNS)
    measures = dict(report=measure_report, bignet=measure_bignet, flushes=measure_flushes,
                    msgdir=measure_msgdir, squish=measure_squish, jam=measure_jam,
                    state=measure_state, archive=measure_archive)
    for name in ALL:
        if name not in only:
            continue
        # A directory of its own for each measure: a dot-free name, as a
        # base name ends at its first dot.
        work = tempfile.mkdtemp(prefix="tarvobench")
        benchlib.private_state(work)
        try:
            measures[name](bin_dir, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
