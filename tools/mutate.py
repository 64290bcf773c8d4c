#!/usr/bin/env python3
"""Small faults put into the production code one at a time, to see which
the quick tests catch.

Each change in the list (tools/mutations.txt) names a file, the text it
changes there and what that text becomes. The tree is copied into a
scratch directory (the working tree's tracked files, so what is not yet
committed counts too), built once with the tests, and checked to pass the
quick tests (`ctest -LE slow`). Then each change in turn is put in, the
tree rebuilt, the quick tests run until the first failure, and the file put
back. A change that no quick test fails has survived: a fault no test sees.

    tools/mutate.py                  every change of the list
    tools/mutate.py -k squish        only those whose name holds "squish"
    tools/mutate.py --check          only see that each change finds its text

The answer is 0 when every change was caught; 1 when one survived, did not
build, or did not find its text exactly once (the list is then out of step
with the code: place the change anew). The scratch directory goes at the
end unless --keep is given.

The list: blocks separated by blank lines, each of
    name = a-short-name
    file = path/from/the/root.cc
    old = the text as it stands (one line, found exactly once in the file;
          with `after`, its first place after the first place of that text)
    new = what it becomes
    after = optional text before it, to tell one place from another
    why = optional: what the fault would do to a user
Lines beginning with # are comments. Leading and trailing blanks of a value
do not count.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KEYS = ("name", "file", "old", "new", "after", "why")


def read_list(path):
    changes, current = [], {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.rstrip("\n")
            if text.lstrip().startswith("#"):
                continue
            if not text.strip():
                if current:
                    changes.append(current)
                current = {}
                continue
            key, sep, value = text.partition("=")
            key = key.strip()
            if not sep or key not in KEYS or key in current:
                sys.exit(f"{path}:{number}: expected one of {', '.join(KEYS)} = value")
            current[key] = value.strip()
    if current:
        changes.append(current)
    for c in changes:
        for key in ("name", "file", "old", "new"):
            if key not in c:
                sys.exit(f"{path}: change {c.get('name', '?')} has no {key}")
    names = [c["name"] for c in changes]
    if len(set(names)) != len(names):
        sys.exit(f"{path}: two changes share a name")
    return changes


def place(change, text):
    """The position of the change's old text, or an error message."""
    start = 0
    if "after" in change:
        start = text.find(change["after"])
        if start < 0:
            return None, "its 'after' text is not in the file"
    first = text.find(change["old"], start)
    if first < 0:
        return None, "its text is not in the file"
    if "after" not in change and text.find(change["old"], first + 1) >= 0:
        return None, "its text is in the file more than once: give an 'after'"
    return first, None


def run(command, cwd, log):
    with open(log, "a", encoding="utf-8") as out:
        out.write("\n$ " + " ".join(command) + "\n")
        out.flush()
        return subprocess.run(command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT).returncode


def first_failure(log):
    """The name of the first test ctest saw fail, from the end of its log."""
    with open(log, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    for line in lines:
        if ("***Failed" in line or "***Timeout" in line or "***Exception" in line
                or "Subprocess aborted" in line):
            parts = line.split()
            for i, word in enumerate(parts):
                if word.startswith("#") and i + 1 < len(parts):
                    return parts[i + 1]
            return line.strip()
    return "a test"


def copy_tree(scratch):
    listed = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, check=True,
                            stdout=subprocess.PIPE).stdout.decode().split("\0")
    for name in filter(None, listed):
        source = os.path.join(ROOT, name)
        if not os.path.lexists(source):
            continue  # deleted in the working tree
        target = os.path.join(scratch, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(source, target, follow_symlinks=False)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--list", default=os.path.join(ROOT, "tools", "mutations.txt"))
    parser.add_argument("-k", dest="only", help="only changes whose name holds this text")
    parser.add_argument("-j", "--jobs", type=int, default=6, help="build and test jobs (6)")
    parser.add_argument("--check", action="store_true", help="only place the changes")
    parser.add_argument("--keep", action="store_true", help="leave the scratch directory")
    parser.add_argument("--sanitize", action="store_true", help="build with the sanitizers")
    parser.add_argument("--timeout", type=int, default=300, help="seconds for one test (300)")
    args = parser.parse_args()

    changes = read_list(args.list)
    if args.only:
        changes = [c for c in changes if args.only in c["name"]]
    misplaced = []
    for c in changes:
        path = os.path.join(ROOT, c["file"])
        text = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
        _, problem = place(c, text) if text else (None, "the file is not there")
        if problem:
            misplaced.append(c["name"])
            print(f"{c['name']}: NOT PLACED ({c['file']}: {problem})")
    if args.check:
        print(f"{len(changes) - len(misplaced)} of {len(changes)} changes placed")
        return 1 if misplaced else 0

    scratch = tempfile.mkdtemp(prefix="tarvo-mutate-")
    log = os.path.join(scratch, "mutate.log")
    build = os.path.join(scratch, "build")
    print(f"scratch {scratch}, log {log}", flush=True)
    try:
        copy_tree(os.path.join(scratch, "src"))
        src = os.path.join(scratch, "src")
        # Unoptimised and without the distribution's hardening flags: GCC 12's
        # warnings of inlined library code at -O2 stop a -Werror build, and
        # quick to build is what a run of many builds wants.
        configure = ["cmake", "-S", src, "-B", build, "-DTARVO_TESTS=ON",
                     "-DTARVO_HARDENING=OFF", "-DCMAKE_BUILD_TYPE=Debug"]
        if args.sanitize:
            configure.append("-DTARVO_SANITIZE=ON")
        # Not mutations_placed: it sees every change made here as a list
        # whose text is gone, and would catch them all.
        quick = ["ctest", "--test-dir", build, "-LE", "slow", "-E", "^mutations_placed$",
                 "-j", str(args.jobs), "--timeout", str(args.timeout)]
        if (run(configure, scratch, log) != 0
                or run(["cmake", "--build", build, "-j", str(args.jobs)], scratch, log) != 0):
            print("the unchanged tree does not build: see the log")
            return 2
        if run(quick, scratch, log) != 0:
            print("the unchanged tree fails its quick tests: see the log")
            return 2

        survived, broken = [], []
        for c in changes:
            if c["name"] in misplaced:
                continue
            path = os.path.join(src, c["file"])
            original = open(path, encoding="utf-8").read()
            at, _ = place(c, original)
            changed = original[:at] + c["new"] + original[at + len(c["old"]):]
            started = time.time()
            one_log = os.path.join(scratch, c["name"] + ".log")
            try:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(changed)
                if run(["cmake", "--build", build, "-j", str(args.jobs)], scratch, one_log) != 0:
                    broken.append(c["name"])
                    verdict = "DID NOT BUILD"
                elif run(quick + ["--stop-on-failure"], scratch, one_log) != 0:
                    verdict = "caught by " + first_failure(one_log)
                else:
                    survived.append(c["name"])
                    verdict = "SURVIVED"
            finally:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(original)
            print(f"{c['name']}: {verdict} ({time.time() - started:.0f} s)", flush=True)

        total = len(changes)
        caught = total - len(survived) - len(broken) - len(misplaced)
        print(f"{caught} of {total} changes caught by a quick test; survived: "
              f"{', '.join(survived) or 'none'}")
        if broken or misplaced:
            print(f"not built: {', '.join(broken) or 'none'}; "
                  f"not placed: {', '.join(misplaced) or 'none'}")
        return 0 if caught == total else 1
    finally:
        if args.keep:
            print(f"kept {scratch}")
        else:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
