#!/usr/bin/env python3
"""Counts how candles5 and candles10 judge user files of both editions.

Every file is made by candles-mkusers --generate (one seed after another)
and then, in this script, given one of these shapes:

    full         as written: every record has a birth date
    sparse P%    only P% of the records keep their birth date (the rest 0)
    no dates     no record has a birth date
    empty P%     P% of the records are empty slots (every byte 0)
    one record   a file of a single user
    cut short    the last record loses 1 to all but one of its bytes

and random bytes of random lengths (whole 256-byte and 1024-byte records
and any length) come beside them. Each file is put on a board of its own
and judged by `candles5 --check` and `candles10 --check`, which report the
verdict the run acts on: the user file is the other edition's (the run
refuses it), looks like the other edition's (the run warns), or neither.

    bench/edition_look.py --programs build/release
    bench/edition_look.py --programs build/test --quick

It prints a table of the verdicts by program, file edition and shape, and
exits with 1 when a program refused a file of its own edition, or did not
refuse a file of the other edition whose records all have a birth date
(the shapes full, one record and empty P%), or refused random bytes.
"""

import argparse
import collections
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile

CONFIG = b"BDAY.TXT\r\nbbs\\\r\nN\r\nLook BBS\r\nHappy birthday!\r\n10\r\nN\r\nY\r\nA\r\n"
RECORD = {"5": 256, "10": 1024}
DATE_AT = {"5": 91, "10": 355}
PROGRAMS = {"5": "candles5", "10": "candles10"}
REFUSED = "the user file is the other edition's"
WARNED = "the user file looks like the other edition's"
# Shapes whose other-edition files must all be refused: every record in use
# has a birth date.
MUST_REFUSE = ("full", "one record", "empty 20%", "empty 50%", "empty 90%")


def generate(mkusers, edition, count, seed, scratch):
    path = os.path.join(scratch, f"gen-{edition}-{count}-{seed}.dat")
    subprocess.run([mkusers, "--edition", edition, "--output", path, "--generate", str(count),
                    "--seed", str(seed)], check=True, stdout=subprocess.DEVNULL)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


def records(data, edition):
    size = RECORD[edition]
    return [bytearray(data[at:at + size]) for at in range(0, len(data), size)]


def without_dates(recs, edition, keep, rng):
    """Blanks the birth date of each record but a share `keep` of them."""
    at = DATE_AT[edition]
    for rec in recs:
        if rng.random() >= keep:
            rec[at:at + 9] = bytes(9)
    return recs


def shapes(mkusers, edition, seed, scratch):
    """(shape, bytes) of the files of one seed."""
    rng = random.Random(seed * 31 + int(edition))
    count = rng.choice((2, 3, 5, 17, 64, 100, 300, 1000))
    data = generate(mkusers, edition, count, seed, scratch)
    size = RECORD[edition]
    yield "full", data
    for percent in (10, 30, 50, 70):
        recs = without_dates(records(data, edition), edition, percent / 100, rng)
        yield f"sparse {percent}%", b"".join(recs)
    yield "no dates", b"".join(without_dates(records(data, edition), edition, 0, rng))
    for percent in (20, 50, 90):
        recs = records(data, edition)
        for rec in recs:
            if rng.random() < percent / 100:
                rec[:] = bytes(size)
        # At least one record stays in use.
        recs[rng.randrange(len(recs))][:] = records(data, edition)[0]
        yield f"empty {percent}%", b"".join(recs)
    yield "one record", generate(mkusers, edition, 1, seed, scratch)
    yield "cut short", data[:len(data) - rng.randrange(1, size)]


def random_files(seed):
    rng = random.Random(seed)
    for length in (256 * rng.randrange(1, 300), 1024 * rng.randrange(1, 80),
                   rng.randrange(1, 70000)):
        yield "random bytes", rng.randbytes(length)


def judge(programs_dir, board, program):
    run = subprocess.run([os.path.join(programs_dir, program), "--check"], cwd=board,
                         capture_output=True)
    out = run.stdout.decode("latin-1")
    if REFUSED in out:
        return "refused"
    if WARNED in out:
        return "warned"
    return "read"


def judge_file(programs_dir, root, number, data):
    board = os.path.join(root, f"board{number}")
    os.makedirs(os.path.join(board, "bbs", "mwork"))
    with open(os.path.join(board, "candles.cfg"), "wb") as f:
        f.write(CONFIG)
    with open(os.path.join(board, "bbs", "mwork", "users.dat"), "wb") as f:
        f.write(data)
    verdicts = {e: judge(programs_dir, board, PROGRAMS[e]) for e in PROGRAMS}
    shutil.rmtree(board)
    return verdicts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--programs", required=True,
                        help="the build directory with candles5, candles10 and tools/")
    parser.add_argument("--seeds", type=int, default=200, help="seeds per edition")
    parser.add_argument("--quick", action="store_true", help="10 seeds, to show that it works")
    args = parser.parse_args()
    seeds = 10 if args.quick else args.seeds
    programs_dir = os.path.abspath(args.programs)
    mkusers = os.path.join(programs_dir, "tools", "candles-mkusers")

    counts = collections.Counter()  # (program edition, file edition, shape, verdict)
    files = collections.Counter()   # (file edition, shape)
    with tempfile.TemporaryDirectory(prefix="candles-edition-look-") as root:
        jobs = []
        for seed in range(1, seeds + 1):
            for edition in RECORD:
                for shape, data in shapes(mkusers, edition, seed, root):
                    jobs.append((edition, shape, data))
            for shape, data in random_files(seed):
                jobs.append(("random", shape, data))
        workers = int(os.environ.get("CTEST_PARALLEL_LEVEL") or 4)
        with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
            results = pool.map(lambda job: judge_file(programs_dir, root, *job),
                               [(n, data) for n, (_, _, data) in enumerate(jobs)])
            for (edition, shape, _), verdicts in zip(jobs, results):
                files[(edition, shape)] += 1
                for program_edition, verdict in verdicts.items():
                    counts[(program_edition, edition, shape, verdict)] += 1

    faults = []
    print(f"{'program':10} {'file':7} {'shape':13} {'files':>6} {'refused':>8} {'warned':>7} "
          f"{'read':>6}")
    for program_edition in PROGRAMS:
        for edition, shape in files:
            row = [counts[(program_edition, edition, shape, v)]
                   for v in ("refused", "warned", "read")]
            file_name = "random" if edition == "random" else edition
            print(f"{PROGRAMS[program_edition]:10} {file_name:7} {shape:13} "
                  f"{files[(edition, shape)]:6} {row[0]:8} {row[1]:7} {row[2]:6}")
            label = f"{PROGRAMS[program_edition]} on {file_name} files, {shape}"
            if edition in (program_edition, "random") and row[0] != 0:
                faults.append(f"{label}: {row[0]} refused")
            other_edition = edition not in (program_edition, "random")
            if other_edition and shape in MUST_REFUSE and row[0] != files[(edition, shape)]:
                faults.append(f"{label}: {files[(edition, shape)] - row[0]} not refused")
    total = sum(files.values())
    print(f"{total} files, each judged by both programs")
    for fault in faults:
        print("FAULT:", fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
