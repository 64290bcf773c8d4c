"""What the benchmarks in bench/ share: an optimised build tree of their
own, runs of A and B paired alternately (so the drift of a loaded machine
and its disk falls on both sides of every ratio), the bundled example's
job in a work directory, and generated nodelist editions.

Run on demand, never by the tests. Every figure is printed as the minimum
and the median of the ratios of the pairs; absolute times alone say little
on a machine that others share.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build(build_dir, targets):
    """Configures an optimised, unsanitised tree (with the test helpers,
    which the in-process tools use; the tests themselves are not built) and
    builds the given targets. Answers the directory of the programs."""
    jobs = os.environ.get("JOBS", "2")
    subprocess.run(["cmake", "-S", SRC, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DTARVO_SANITIZE=OFF", "-DTARVO_TESTS=ON"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", jobs, "--target"] + list(targets),
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(os.path.abspath(build_dir), "bin")


def private_state(work):
    """The runs keep their MSGID serial and reported pairs in work, not in
    the user's state directory."""
    os.environ["XDG_STATE_HOME"] = os.path.join(work, "state")


def run(argv, cwd, expect=None):
    """Runs argv in cwd; answers its wall time in seconds. Exits with a
    message when it fails, or when expect is given and no line of its
    standard output matches that regular expression."""
    start = time.perf_counter()
    out = subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if out.returncode != 0 or (expect is not None and
                               not re.search(expect, out.stdout.decode("latin-1"), re.M)):
        sys.stderr.write(out.stdout.decode("latin-1") + out.stderr.decode("latin-1"))
        sys.exit("%s failed (exit code %d)" % (" ".join(argv), out.returncode))
    return elapsed


class Pairs:
    """Times of A and B, measured in pairs."""

    def __init__(self, a, b):
        self.a = a
        self.b = b
        self.ratios = [x / y for x, y in zip(a, b) if y > 0]

    def min(self):
        return min(self.ratios)

    def median(self):
        return statistics.median(self.ratios)


def paired(run_a, run_b, runs, prepare_a=None, prepare_b=None):
    """One untimed warm-up of each, then runs pairs: A, then B. run_a and
    run_b answer a time in seconds; prepare_a and prepare_b, when given,
    run before each (untimed)."""
    for prepare, once in ((prepare_a, run_a), (prepare_b, run_b)):
        if prepare:
            prepare()
        once()
    a, b = [], []
    for _ in range(runs):
        if prepare_a:
            prepare_a()
        a.append(run_a())
        if prepare_b:
            prepare_b()
        b.append(run_b())
    return Pairs(a, b)


def ms(seconds):
    return "%.2f ms" % (seconds * 1000)


def peak_memory_kb(argv, cwd):
    """Maximum resident set size through GNU time. (The rusage of a child
    forked from Python would count the interpreter's pages too.)"""
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, cwd=cwd,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    return int(out.stderr.decode().strip().splitlines()[-1])


# --- The bundled example's job ----------------------------------------------

def example_job(work):
    """The example's two editions (dated 2014 and 2024) and its texts."""
    example = os.path.join(SRC, "examples", "net250")
    for name in ("NODELIST.122", "NODELIST.351", "TOP.TXT", "BOTTOM.TXT"):
        shutil.copy(os.path.join(example, name), work)
    stamp(os.path.join(work, "NODELIST.122"), 1399032000)
    stamp(os.path.join(work, "NODELIST.351"), 1734350400)


def stamp(path, seconds):
    os.utime(path, (seconds, seconds))


def configure(bin_dir, path, **fields):
    """A configuration file made by tarvocfg --set."""
    subprocess.run([os.path.join(bin_dir, "tarvocfg"), "--set", path] +
                   ["%s=%s" % kv for kv in fields.items()], check=True)


def posting_fields(message_format, base):
    """The example's net, posted as echomail into base."""
    return dict(description="British Net - Nodelist Changes", zoneNumber="2", netNumber="250",
                nodelistPath="NODELIST", topFile="TOP.TXT", bottomFile="BOTTOM.TXT",
                outputFile="NET250.RPT", messageBase=base, messageFormat=str(message_format),
                messageType="1", messageFrom="Tarvo", messageTo="All",
                originLine="British Net", originAddress="2:250/0", sendMessage="1")


# The console line of a post that was stored.
POSTED = r"^Sending message \(.*\) \.\.\. Finished!$"


# --- Generated nodelist editions ----------------------------------------------

ZONES = (1, 2, 3, 4, 5)
TARGET_ENTRIES = 300
FILLER_ENTRIES = 50
# The changes in each measured net between the older and the newer edition.
DELETED, CHANGED, DOWN = 20, 20, 10
EXPECTED_TOTALS = ("NEW nodes     : %d" % DELETED, "deleted nodes : %d" % DELETED,
                   "down nodes    : %d" % DOWN, "changed nodes : %d" % (CHANGED + DOWN))


def node_line(keyword, number, extra=""):
    return ("%s,%d,Some_BBS_%d,Some_City,John_Doe,-Unpublished-,300,CM,XA,"
            "INA:bbs%d.example.org,IBN%s\r\n" % (keyword, number, number, number, extra))


def filler_body():
    """The entries of a net that is not measured: the same in every net and
    in both editions, with the Hub and Hold lines that start with H as a
    Host line does."""
    lines = [node_line("Hub", 1)]
    for n in range(2, FILLER_ENTRIES + 1):
        keyword = "Hold" if n % 17 == 0 else ("Pvt" if n % 13 == 0 else "")
        lines.append(node_line(keyword, n))
    return "".join(lines)


def target_body(newer, entries):
    """A measured net's entries; the newer edition deletes, adds, changes
    and takes down some."""
    lines = []
    for n in range(1, entries + 1):
        if newer and n <= DELETED:
            lines.append(node_line("", 5000 + n))
        elif newer and n <= DELETED + CHANGED:
            lines.append(node_line("", n, ",U,ENC"))
        elif newer and n <= DELETED + CHANGED + DOWN:
            lines.append(node_line("Down", n))
        else:
            lines.append(node_line("", n))
    return "".join(lines)


def host_line(net):
    return "Host,%d,Net_%d,Somewhere,NC,-Unpublished-,300,CM\r\n" % (net, net)


def placements(nets_per_zone):
    """The measured nets: at the start, in the middle and at the end of the
    first, the middle and the last zone. Answers (label, zone, net)."""
    first, middle, last = ZONES[0], ZONES[len(ZONES) // 2], ZONES[-1]
    out = []
    for zone, zname in ((first, "first"), (middle, "middle"), (last, "last")):
        for index, where in ((0, "start"), (nets_per_zone // 2, "middle"),
                             (nets_per_zone - 1, "end")):
            out.append(("zone %d (%s), net at its %s" % (zone, zname, where), zone,
                        100 + index))
    return out


def nets_for_size(megabytes):
    per_net = len(host_line(100)) + len(filler_body())
    return max(3, int(megabytes * 1000 * 1000 / len(ZONES) / per_net))


def write_edition(path, megabytes, newer, measured=None, entries=TARGET_ENTRIES):
    """An edition of about the given size in the file path (see
    write_edition_to)."""
    with open(path, "w", newline="", encoding="ascii") as f:
        write_edition_to(f, megabytes, newer, measured, entries)


def write_edition_to(f, megabytes, newer, measured=None, entries=TARGET_ENTRIES):
    """An edition of about the given size, written to the text file f: five
    zones of nets, each zone with Region lines among its nets; the measured
    nets (the placements unless given as (zone, net) pairs) hold `entries`
    entries, every other net 50, and a Region line follows a measured net
    in the middle of a zone."""
    nets = nets_for_size(megabytes)
    if measured is None:
        measured = {(zone, net) for _, zone, net in placements(nets)}
    filler = filler_body()
    target = target_body(newer, entries)
    f.write(";A Generated nodelist for the benchmarks -- Day number %d\r\n;\r\n" %
            (107 if newer else 100))
    for zone in ZONES:
        f.write("Zone,%d,Zone_%d,Somewhere,ZC,-Unpublished-,300,CM\r\n" % (zone, zone))
        f.write(node_line("", 1) + node_line("", 2))
        for index in range(nets):
            net = 100 + index
            if index % 40 == 1:
                f.write("Region,%d,Region_%d,Somewhere,RC,-Unpublished-,300,CM\r\n" %
                        (zone * 10 + index // 40, index))
                f.write(node_line("", 3))
            f.write(host_line(net))
            if (zone, net) in measured:
                f.write(target)
                if index == nets // 2:
                    f.write("Region,%d,After_The_Net,Somewhere,RC,-Unpublished-,300,CM\r\n"
                            % (zone * 10 + 9))
                    f.write(node_line("", 7))
            else:
                f.write(filler)
    f.write("\x1a")


def editions(work, megabytes, measured=None, entries=TARGET_ENTRIES):
    """The older and the newer edition, NODELIST.100 and NODELIST.107, in
    work (see write_edition); answers the number of nets in each zone."""
    old = os.path.join(work, "NODELIST.100")
    new = os.path.join(work, "NODELIST.107")
    write_edition(old, megabytes, False, measured, entries)
    write_edition(new, megabytes, True, measured, entries)
    stamp(old, 1700000000)
    stamp(new, 1700600000)
    return nets_for_size(megabytes)


def check_report(path):
    with open(path, "rb") as f:
        report = f.read().decode("latin-1")
    for total in EXPECTED_TOTALS:
        if "Total number of " + total not in report:
            sys.exit("unexpected report %s: no line %s" % (path, total))
