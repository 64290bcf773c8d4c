#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz harnesses into testdata/fuzz/.

Usage: fuzz/make_seeds.py BUILD-DIR

Lines and small nodelists are cut from testdata/nodelists/; the message
bases are made by the built tarvo (BUILD-DIR/bin/tarvo), which posts the
report of two small editions 1 to 3 times into a JAM, a Squish and a *.MSG
base, and are then framed as each harness reads its input (see the
comment at the top of each fuzz/*_fuzz.cc). The files found by fuzzing
(crash-*, regress-*) are left as they are; the seeds are written anew.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPORA = os.path.join(SRC, "testdata", "fuzz")
NODELISTS = os.path.join(SRC, "testdata", "nodelists")
TARVOCFG = None  # BUILD-DIR/bin/tarvocfg, set by main()


def read(*parts):
    with open(os.path.join(*parts), "rb") as f:
        return f.read()


def write_seed(harness, name, data):
    folder = os.path.join(CORPORA, harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def clear_seeds(harness):
    folder = os.path.join(CORPORA, harness)
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        if name.startswith("seed-"):
            os.remove(os.path.join(folder, name))


def lines_of(data):
    return data.split(b"\x1a")[0].replace(b"\r\n", b"\n").split(b"\n")


def excerpt(data, start_marker, count):
    """count lines from the first line starting with start_marker, CR LF."""
    lines = lines_of(data)
    start = next(i for i, l in enumerate(lines) if l.startswith(start_marker))
    return b"\r\n".join(lines[start:start + count]) + b"\r\n"


def head(data, count):
    return b"\r\n".join(lines_of(data)[:count]) + b"\r\n"


def nodelist_seeds():
    fido351 = read(NODELISTS, "fidonet", "NODELIST.351")
    fido122 = read(NODELISTS, "fidonet", "NODELIST.122")
    fsx = read(NODELISTS, "fsxnet", "FSXNET.135")
    tqw = read(NODELISTS, "tqwnet", "tqwnet.030")
    n5020 = read(NODELISTS, "odd", "net5020.ndl")
    wwiv = read(NODELISTS, "odd", "wwivftn.178")

    # The net 2:250 with the Zone line before it and the net after it.
    zone2 = excerpt(fido351, b"Zone,2,", 3)
    net250 = excerpt(fido351, b"Host,250,", 40)
    after = excerpt(fido351, b"Host,263,", 5)
    old250 = excerpt(fido122, b"Host,250,", 40)

    clear_seeds("nodelist_line_fuzz")
    write_seed("nodelist_line_fuzz", "fidonet-250", b"2,250\n" + zone2 + net250 + after)
    write_seed("nodelist_line_fuzz", "fsxnet-21-1", b"21,1\n" + head(fsx, 60))
    write_seed("nodelist_line_fuzz", "tqwnet", b"1337,1\n" + head(tqw, 40))
    write_seed("nodelist_line_fuzz", "net5020-lf", b"2,5020\n" + n5020[:3000])
    write_seed("nodelist_line_fuzz", "wwivftn-lf", b"11,1\n" + wwiv[:3000])

    clear_seeds("nodelist_reader_fuzz")
    write_seed("nodelist_reader_fuzz", "fidonet-250", b"2 250 0\n" + zone2 + net250 + after)
    write_seed("nodelist_reader_fuzz", "fidonet-250-2014", b"2 250 0\n" + zone2 + old250 + after)
    # The block's end inside the net, and inside a CR LF pair.
    body = zone2 + net250 + after
    cut = body.index(b"\r\n", len(zone2) + 900)
    write_seed("nodelist_reader_fuzz", "fidonet-250-block-end",
               b"2 250 %d\n" % (len(zone2) + 700) + body)
    write_seed("nodelist_reader_fuzz", "fidonet-250-crlf-cut", b"2 250 %d\n" % (cut + 1) + body)
    write_seed("nodelist_reader_fuzz", "fidonet-250-limit", b"2 250 0 12\n" + zone2 + net250)
    write_seed("nodelist_reader_fuzz", "fsxnet-21-1", b"21 1 0\n" + fsx[:6000])
    write_seed("nodelist_reader_fuzz", "fsxnet-ctrl-z", b"21 3 0\n" + fsx[-3000:])
    write_seed("nodelist_reader_fuzz", "tqwnet-1337-2", b"1337 2 0\n" + tqw[:5000])
    write_seed("nodelist_reader_fuzz", "net5020-lf", b"2 5020 0\n" + n5020[:4000])
    write_seed("nodelist_reader_fuzz", "wwivftn-lf", b"11 1 0\n" + wwiv[:4000])


def make_config(path, **fields):
    if os.path.exists(path):
        os.remove(path)  # a fresh record, not a change of the last one
    args = [TARVOCFG, "--set", path]
    args += ["%s=%s" % (k, v) for k, v in fields.items()]
    subprocess.run(args, check=True)


def config_seeds(work):
    clear_seeds("config_record_fuzz")
    write_seed("config_record_fuzz", "net250", read(SRC, "examples", "net250", "NET250.CFG"))
    jobs = {
        "squish-netmail": dict(description="Squish netmail", zoneNumber="2", netNumber="250",
                               nodelistPath="/var/spool/fido/NODELIST", messageBase="MAIL/NETMAIL",
                               messageFormat=2, messageType=2, messageFrom="Tarvo",
                               messageTo="Sysop", originAddress="2:250/0.1",
                               destinationAddress="1:123/45.6", sendMessage=1),
        "msg-local-full": dict(description="D" * 78, zoneNumber="12345", netNumber="32767",
                               nodelistPath="N" * 79, topFile="T" * 79, outputFile="O" * 79,
                               messageBase="M" * 79, messageFormat=0, messageFrom="F" * 36,
                               messageTo="T" * 36, messageSubject="S" * 70,
                               originLine="L" * 50, sendMessage=1),
    }
    for name, fields in jobs.items():
        path = os.path.join(work, name + ".cfg")
        make_config(path, **fields)
        write_seed("config_record_fuzz", name, read(path))
    # Length bytes past their fields' room, a format byte past 2, and a
    # record cut short.
    damaged = bytearray(read(SRC, "examples", "net250", "NET250.CFG"))
    for offset in (0, 79, 85, 91, 731, 813, 958):
        damaged[offset] = 0xFF
    damaged[811] = 7
    write_seed("config_record_fuzz", "damaged-lengths", bytes(damaged))
    write_seed("config_record_fuzz", "short", bytes(damaged[:500]))
    text_seeds(work, ["net250"] + list(jobs))


def text_seeds(work, names):
    """The text forms tarvocfg --show prints of the records above, one with
    comments, blank lines and DOS line ends, and one with a bad line."""
    clear_seeds("config_text_fuzz")
    for name in names:
        path = os.path.join(SRC, "examples", "net250", "NET250.CFG") if name == "net250" \
            else os.path.join(work, name + ".cfg")
        shown = subprocess.run([TARVOCFG, "--show", path], check=True,
                               capture_output=True).stdout
        write_seed("config_text_fuzz", name, shown)
        if name == "net250":
            decorated = b"# net 2:250\r\n\r\n" + shown.replace(b"\n", b"\r\n  # x\r\n")
            write_seed("config_text_fuzz", "net250-comments-crlf", decorated)
            write_seed("config_text_fuzz", "net250-bad-line", shown + b"netNumber=0\n")


def frame(parts):
    out = b""
    for part in parts:
        assert len(part) < 65536
        out += struct.pack("<H", len(part)) + part
    return out


def find(folder, name):
    """The file of that name in folder, whatever its case; b'' when missing."""
    for entry in os.listdir(folder):
        if entry.lower() == name.lower():
            return read(folder, entry)
    return None


def run_tarvo(tarvo, work, cfg, runs, args=()):
    # The runs keep their state in the work directory, not the user's.
    env = dict(os.environ, XDG_STATE_HOME=os.path.join(work, "state"))
    for _ in range(runs):
        subprocess.run([tarvo, *args, cfg], cwd=work, check=True, stdout=subprocess.DEVNULL,
                       env=env)


def reported_seeds(tarvo, work):
    """The list of reported pairs after one and after three jobs' runs."""
    clear_seeds("reported_pairs_fuzz")
    folder = os.path.join(work, "reported")
    os.makedirs(folder)
    for name, edition in (("NODELIST.122", (1399032000, 1399032000)),
                          ("NODELIST.351", (1734350400, 1734350400))):
        shutil.copy(os.path.join(NODELISTS, "fidonet", name), folder)
        os.utime(os.path.join(folder, name), edition)
    state = os.path.join(folder, "state", "tarvo", "reported")
    for i, net in enumerate(("250", "469", "5020")):
        cfg = os.path.join(folder, "net%s.cfg" % net)
        make_config(cfg, zoneNumber="2", netNumber=net, nodelistPath="NODELIST")
        run_tarvo(tarvo, folder, cfg, 1)
        if i == 0:
            write_seed("reported_pairs_fuzz", "one-job", read(state))
    write_seed("reported_pairs_fuzz", "three-jobs", read(state))
    write_seed("reported_pairs_fuzz", "empty-list", b"TVRP\x01\x00\x00\x00\x00\x00\x00\x00")


def base_seeds(tarvo, work):
    # Two small editions of net 2:250, the newer with a few changes.
    fido351 = read(NODELISTS, "fidonet", "NODELIST.351")
    zone2 = excerpt(fido351, b"Zone,2,", 1)
    net = lines_of(excerpt(fido351, b"Host,250,", 12))[:12]
    old = zone2 + b"\r\n".join(net[:10]) + b"\r\n"
    new = zone2 + b"\r\n".join(net[:3] + net[4:8] + [net[8].replace(b",CM", b",XA")] + net[10:12])
    new += b"\r\n"
    with open(os.path.join(work, "NODELIST.001"), "wb") as f:
        f.write(old)
    with open(os.path.join(work, "NODELIST.002"), "wb") as f:
        f.write(new)
    os.utime(os.path.join(work, "NODELIST.001"), (1000000000, 1000000000))
    os.utime(os.path.join(work, "NODELIST.002"), (1100000000, 1100000000))

    common = dict(description="Fuzz seeds", zoneNumber="2", netNumber="250",
                  nodelistPath="NODELIST", messageFrom="Tarvo", messageTo="All",
                  originLine="Seed base", originAddress="2:250/0", sendMessage=1)
    # (message type, seed name, runs of tarvo, walk flags of the seed)
    cases = [(0, "local-1", 1, 0x00), (1, "echomail-2", 2, 0x17), (2, "netmail-3", 3, 0x2D)]
    for harness, fmt, files in [("msgdir_fuzz", 0, None),
                                ("jam_fuzz", 1, (".jhr", ".jdt", ".jdx", ".jlr")),
                                ("squish_fuzz", 2, (".sqd", ".sqi", ".sql"))]:
        clear_seeds(harness)
        for msg_type, name, runs, flags in cases:
            base_dir = os.path.join(work, "%s-%d" % (harness, msg_type))
            os.makedirs(base_dir)
            cfg = os.path.join(work, "job.cfg")
            make_config(cfg, **dict(common, messageFormat=fmt, messageType=msg_type,
                                    messageBase=os.path.join(base_dir, "b") if files else base_dir,
                                    destinationAddress="1:123/45.6"))
            run_tarvo(tarvo, work, cfg, runs)
            if files:
                data = frame([find(base_dir, "b" + ext) or b"" for ext in files])
            else:
                data = b""
                for entry in sorted(os.listdir(base_dir)):
                    stem = entry.split(".")[0]
                    if entry.lower() == "lastread.nx":
                        code = 0
                    elif stem.isdigit():
                        code = int(stem) | (0x8000 if entry.endswith(".MSG") else 0)
                    else:
                        continue
                    data += struct.pack("<H", code) + frame([read(base_dir, entry)])
            write_seed(harness, name, bytes([flags]) + data)
            # The same base with every changing operation turned on.
            write_seed(harness, name + "-changed", bytes([0x8F]) + data)
            if harness == "squish_fuzz":
                squish_codec_seeds(name, find(base_dir, "b.sqd"))
            if not files:
                codec_seeds(name, msg_type, [read(base_dir, entry)
                                             for entry in sorted(os.listdir(base_dir))
                                             if entry.split(".")[0].isdigit()])


def squish_codec_seeds(name, sqd):
    """The message headers of a Squish base tarvo posted into, each followed
    by a change (squish_codec_fuzz.cc), and one header as another program
    may leave it."""
    if name.startswith("local"):
        clear_seeds("squish_codec_fuzz")
        # Every bit, names that fill their fields, bytes behind a NUL.
        other = (struct.pack("<I", 0x8003FFFF) + b"N" * 36 + b"All\0left".ljust(36, b"\0") +
                 b"S" * 72 + struct.pack("<8h", 2, 250, 3, -1, 1, 1, 1, 0) +
                 struct.pack("<HHHHhi", 0x1B95, 0x5220, 0x1B96, 0x5220, -60, 7) +
                 struct.pack("<9i", *range(8, 17)) + struct.pack("<I", 9) + b"21 Dec 93  10:17:00\0")
        assert len(other) == 238
        write_seed("squish_codec_fuzz", "other-program", other)
    change = (struct.pack("<I", 0x00000181) + struct.pack("<8h", 2, 250, 0, 0, 1, 2, 3, 4) +
              struct.pack("<ii", 1, 0) + b"\x05Tarvo\x05Sysop\x07Changes" +
              b"\x0812/21/93\x0510:17" + struct.pack("<I", 0x1B955220))
    first = struct.unpack_from("<I", sqd, 104)[0]
    offset, count = first, 0
    while offset != 0 and count < 3:
        record = sqd[offset + 28:offset + 28 + 238]
        write_seed("squish_codec_fuzz", "%s-%d" % (name, count + 1), record + change)
        offset = struct.unpack_from("<I", sqd, offset + 4)[0]
        count += 1


def jam_header_seeds(work):
    """Each message header of the JAM bases base_seeds made, as it lies in
    .jhr: the 76-byte header and its subfields."""
    clear_seeds("jam_codec_fuzz")
    for msg_type, kind in ((0, "local"), (1, "echomail"), (2, "netmail")):
        base_dir = os.path.join(work, "jam_fuzz-%d" % msg_type)
        jhr = find(base_dir, "b.jhr")
        jdx = find(base_dir, "b.jdx")
        for number, at in enumerate(range(0, len(jdx) - 7, 8), 1):
            offset = struct.unpack_from("<I", jdx, at + 4)[0]
            subfields = struct.unpack_from("<I", jhr, offset + 8)[0]
            write_seed("jam_codec_fuzz", "%s-%d" % (kind, number),
                       jhr[offset:offset + 76 + subfields])


def codec_seed(header, zone, kind, text=b""):
    """The codec harness's input: header, default zone, kind, text."""
    return header[:190].ljust(190, b"\0") + bytes([zone, kind]) + text


def codec_seeds(name, kind, messages):
    """Each message tarvo posted into the *.MSG base, as the codec reads it,
    and (with the first case) headers in the date layouts of other programs."""
    if kind == 0:
        clear_seeds("msgdir_codec_fuzz")
        for layout, field in (("fts", b"21 Dec 93  10:17:00"), ("one-blank", b"21 Dec 93 10:17"),
                              ("weekday", b"Tue  5 Jan 93 16:30"), ("dashes", b"05-12-1996 09:07"),
                              ("unreadable", b"garbage-less")):
            header = bytearray(190)
            header[0:6] = b"Sysop\0"
            header[144:144 + len(field)] = field
            header[186:188] = struct.pack("<H", 0x8381)
            write_seed("msgdir_codec_fuzz", "date-" + layout,
                       codec_seed(bytes(header), 2, 2, b"\x01INTL 1:2/3 2:4/5\r\x01FMPT 6\r"))
        write_seed("msgdir_codec_fuzz", "short", b"Someone\0")
    for i, message in enumerate(messages):
        write_seed("msgdir_codec_fuzz", "%s-%d" % (name, i + 1),
                   codec_seed(message[:190], 2, kind, message[190:]))


def terminal_seeds():
    """What terminals send: keys in their many forms, pastes, mouse reports."""
    clear_seeds("terminal_keys_fuzz")
    keys = (b"\x1b[1~\x1b[7~\x1b[H\x1bOH\x1b[4~\x1b[8~\x1b[F\x1bOF\x1b[D\x1bOD"
            b"\x1b[1;2D\x1b[1;5D\x1b[1;5C\x1b[2~\x1b[3~\x1b[3;2~\x1b[3$\x1b[1;5F"
            b"\x1b[7^\x1b[A\x1bOA\x1b[1;3A\x1b[5~\x1b[6;5~\x1bOP\x1b[[A\x1b[15~"
            b"\x1b[24~\x1b[17;2~\x1bOs\x1bOM\x1b[Z\x7f\x08\r\x10\x00abc")
    write_seed("terminal_keys_fuzz", "keys", b"\x01" + keys)
    write_seed("terminal_keys_fuzz", "alt-and-esc",
               b"\x02\x1ba\x1bN\x1bO\r\x1b1\x1b\x7f\x1b\xc3\xa4\x1b\x1b\x1b[A\x1b")
    write_seed("terminal_keys_fuzz", "unknown",
               b"\x03\x1b[99;99z\x1b[?1;2c\x1b[I\x1b[97;5u\x1b[27;5;97~\x1b[1 q\x1bOz"
               b"\x1b[1;\rx\x1b[" + b"1" * 80 + b"~y\x1bO" + b"2" * 70 + b" Pz")
    write_seed("terminal_keys_fuzz", "mouse",
               b"\x04\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<35;3;4M\x1b[<64;1;1M\x1b[M !!"
               b"\x1b[M#(*\x1b[MC\x84\x3a\x1b[32;10;5M")
    write_seed("terminal_keys_fuzz", "paste",
               b"\x05\x1b[200~first\r\nsecond\tthird\x03\x1b[A\xc3\xa4\xe4\xb8\xad"
               b"\x1b[<0;1;1M\x1b[201~\r\x1b[201~\x1b[200~" + b"x" * 1100 + b"\x1b[201~")
    write_seed("terminal_keys_fuzz", "utf8", "\x06a\u00e4\u2591\u4e2d".encode() + b"\xff\xc3")


def field_seeds():
    """Fields being typed: flags, maxLen, the text at entry, then keys."""
    clear_seeds("field_model_fuzz")
    ext = lambda scan: b"\x00" + bytes([scan])
    edit = (b"abc" + ext(0x4B) * 2 + b"X" + ext(0x53) + ext(0x47) + b"\x08" + ext(0x4F)
            + b"\x08\x08" + ext(0x52) + b"yz" + ext(0x73) + ext(0x74) + ext(0x75))
    write_seed("field_model_fuzz", "text", b"\x01\x0c\x05hello" + edit + b"\r")
    write_seed("field_model_fuzz", "scrolling",
               b"\x80\x28\x0bC:\\TARVO\\IN" + b"abcdefghij" * 3 + ext(0x47) + ext(0x4D) * 9
               + b"\x08" * 4 + b"\x1b")
    write_seed("field_model_fuzz", "number", b"\x42\x05\x0212-7x9" + ext(0x47) + b"-\r")
    write_seed("field_model_fuzz", "address", b"\x04\x17\x062:5/10" + b".1@x:" + ext(0x4F) + b"\r")
    write_seed("field_model_fuzz", "paste-and-code",
               b"\x81\x0a\x00" + ext(0xFF) + b"\x09ab\tc\r\x03def" + b"\x10\x46" + ext(0x3B)
               + b"\x10\x00" + b"q" * 12 + b"\r")
    write_seed("field_model_fuzz", "overwrite-full", b"\x38\x04\x04full" + b"wxyz12" + ext(0x4B) + b"\x1b")


def nodelist_crc(data):
    """The CRC-16 a nodelist's first line states of the rest."""
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def lha_archive(name, data):
    """One stored (-lh0-) member with a level 0 header."""
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    header = (b"-lh0-" + struct.pack("<III", len(data), len(data), 0x5C3C9080) + b"\x20\x00" +
              bytes([len(name)]) + name + struct.pack("<H", crc))
    return bytes([len(header), sum(header) & 0xFF]) + header + data + b"\x00"


def received_seeds(work):
    """Editions as they arrive: nodediffs and archives (needs zip, gzip,
    bzip2, xz, 7z and tar on PATH)."""
    tqw002 = read(NODELISTS, "tqwnet", "tqwnet.002")
    tqw023 = read(NODELISTS, "tqwnet", "tqwnet.023")
    d23 = read(NODELISTS, "received", "tqwnet.d23")
    d30 = read(NODELISTS, "received", "tqwnet.d30")

    # The small edition of edition_fuzz.cc, and the next one.
    rest = (b"Zone,2,Europe,Brussels,Zone_Coord,-Unpublished-,300,CM\r\n"
            b"Host,250,British_Net,London,Net_Coord,-Unpublished-,300,CM\r\n"
            b",1,Stays_Same,London,Sysop_One,-Unpublished-,300,CM\r\n"
            b",2,Goes_Down,Leeds,Sysop_Two,-Unpublished-,300,CM\r\n"
            b"Host,251,Other_Net,York,Other,-Unpublished-,300,CM\r\n")
    first = b";A Fuzz Nodelist for Thursday, January 1, 2026 -- Day number 001 : %d" % nodelist_crc(rest)
    base = first + b"\r\n" + rest + b"\x1a"
    new_rest = rest.replace(b",2,Goes_Down", b"Down,2,Goes_Down").replace(
        b"Host,251", b",3,Brand_New,Hull,Sysop_Three,-Unpublished-,300,CM\r\nHost,251")
    new_first = b";A Fuzz Nodelist for Thursday, January 8, 2026 -- Day number 008 : %d" % nodelist_crc(new_rest)
    new_lines = new_rest.split(b"\r\n")[:-1]
    diff = (first + b"\r\nD1\r\nA1\r\n" + new_first + b"\r\nC3\r\nD1\r\nA2\r\n" +
            new_lines[3] + b"\r\n" + new_lines[4] + b"\r\nC1\r\n")
    edition = new_first + b"\r\n" + new_rest + b"\x1a"

    clear_seeds("nodediff_fuzz")
    write_seed("nodediff_fuzz", "tqwnet-d23", tqw002 + b"\0" + d23)
    write_seed("nodediff_fuzz", "tqwnet-d30", tqw023 + b"\0" + d30)
    write_seed("nodediff_fuzz", "small", base + b"\0" + diff)
    write_seed("nodediff_fuzz", "small-past-end", base + b"\0" + diff + b"C1\r\n")
    write_seed("nodediff_fuzz", "small-wrong-crc", base + b"\0" + diff.replace(b"Brand", b"Grand"))

    clear_seeds("edition_fuzz")
    write_seed("edition_fuzz", "nodediff", diff)
    write_seed("edition_fuzz", "edition", edition)
    write_seed("edition_fuzz", "lha", lha_archive(b"NODELIST.008", edition))
    write_seed("edition_fuzz", "arc", b"\x1a\x08NODELIST.008\x00" + edition)
    with open(os.path.join(work, "NODELIST.008"), "wb") as f:
        f.write(edition)
    with open(os.path.join(work, "NODEDIFF.008"), "wb") as f:
        f.write(diff)
    packers = [
        ("zip", ["zip", "-q", "-9", "a.zip", "NODELIST.008"], "a.zip"),
        ("zip-nodediff", ["zip", "-q", "-9", "d.zip", "NODEDIFF.008"], "d.zip"),
        ("zip-two", ["zip", "-q", "-0", "t.zip", "NODEDIFF.008", "NODELIST.008"], "t.zip"),
        ("gzip", ["gzip", "-k", "-9", "NODELIST.008"], "NODELIST.008.gz"),
        ("bzip2", ["bzip2", "-k", "NODELIST.008"], "NODELIST.008.bz2"),
        ("xz", ["xz", "-k", "NODELIST.008"], "NODELIST.008.xz"),
        ("7z", ["7z", "a", "-bd", "-bso0", "a.7z", "NODELIST.008"], "a.7z"),
        ("tar", ["tar", "-cf", "a.tar", "NODELIST.008"], "a.tar"),
    ]
    for name, command, made in packers:
        subprocess.run(command, cwd=work, check=True)
        write_seed("edition_fuzz", name, read(work, made))
    zipped = read(work, "a.zip")
    write_seed("edition_fuzz", "zip-cut", zipped[:len(zipped) // 2])


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    global TARVOCFG
    tarvo = os.path.abspath(os.path.join(sys.argv[1], "bin", "tarvo"))
    TARVOCFG = os.path.abspath(os.path.join(sys.argv[1], "bin", "tarvocfg"))
    nodelist_seeds()
    terminal_seeds()
    field_seeds()
    work = tempfile.mkdtemp(prefix="tarvo-seeds-")
    try:
        config_seeds(work)
        base_seeds(tarvo, work)
        jam_header_seeds(work)
        received_seeds(work)
        reported_seeds(tarvo, work)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
