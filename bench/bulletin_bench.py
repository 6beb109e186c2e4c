#!/usr/bin/env python3
"""Times a full bulletin run against `cat` of the same user file.

Builds the release programs, makes user files with candles-mkusers (32,767
and 100,000 records, for each edition), and for each file runs the program
and `cat FILE > /dev/null` alternately, several times. It prints the median
ratio of the two times and the peak resident memory of the runs, once with
the console off a terminal (standard output /dev/null) and once on a
pseudo-terminal, where the progress line is drawn.

Run by hand, not by the test command:

    bench/bulletin_bench.py                      # builds with the release preset
    bench/bulletin_bench.py --build-dir /tmp/rel # builds a release tree there

Targets: a run costs at most 2 times a cat off a terminal and 3 times on a
terminal, and stays under 4 MB of peak memory whatever the file's size.

The birthdays of each file fall in the other eleven months, except for
1,500 in the current month: the programs keep this month's names in a
store of 128,000 bytes, so a board whose month overflows it ends with
runtime error 203 before any bulletin is written. The fixed share makes the
runs do the same filing work at every size.
"""

import argparse
import datetime
import os
import pty
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZES = (32_767, 100_000)
EDITIONS = ("5", "10")
THIS_MONTH_USERS = 1_500
CONFIG = b"BDAY.TXT\r\n.\r\nYes\r\nBenchmark BBS\r\nHappy birthday!\r\n10\r\nNames\r\nYes\r\nAll\r\n"


def build(build_dir):
    """Builds the release programs; returns the directory that holds them."""
    if build_dir is None:
        subprocess.run(["cmake", "--workflow", "--preset", "release"], cwd=SOURCE_DIR, check=True)
        return os.path.join(SOURCE_DIR, "build", "release")
    subprocess.run(["cmake", "-S", SOURCE_DIR, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DCANDLES_BUILD_TESTS=OFF", "-DCANDLES_WERROR=ON"], check=True)
    subprocess.run(["cmake", "--build", build_dir, "-j4"], check=True)
    return build_dir


def make_board(root, mkusers, edition, records, seed):
    """A board directory with candles.cfg and mwork/users.dat of `records`."""
    board = os.path.join(root, f"board{edition}-{records}")
    os.makedirs(os.path.join(board, "mwork"))
    with open(os.path.join(board, "candles.cfg"), "wb") as config:
        config.write(CONFIG)
    month = datetime.date.today().month
    others = ",".join(str(m) for m in range(1, 13) if m != month)
    parts = [("others.dat", records - THIS_MONTH_USERS, others),
             ("month.dat", THIS_MONTH_USERS, str(month))]
    users = os.path.join(board, "mwork", "users.dat")
    with open(users, "wb") as out:
        for name, count, months in parts:
            part = os.path.join(root, name)
            subprocess.run([mkusers, "--edition", edition, "--output", part, "--generate",
                            str(count), "--seed", str(seed), "--months", months], check=True)
            with open(part, "rb") as data:
                shutil.copyfileobj(data, out)
            os.remove(part)
    return board, users


def spawn(argv, cwd, stdin, stdout, stderr, terminal=None):
    """Starts `argv`; with `terminal` (a pty's program side) in a session of
    its own whose controlling terminal that is, as in a terminal window."""
    pid = os.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            if terminal is not None:
                os.login_tty(terminal)
            else:
                os.dup2(stdin, 0)
                os.dup2(stdout, 1)
                os.dup2(stderr, 2)
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    return pid


def timed_off_terminal(argv, cwd):
    """Seconds of a run with all three streams on /dev/null."""
    null = os.open(os.devnull, os.O_RDWR)
    start = time.perf_counter()
    pid = spawn(argv, cwd, null, null, null)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    os.close(null)
    check_status(argv, status)
    return elapsed


def timed_on_pty(argv, cwd):
    """(seconds, bytes drawn) of a run on a pseudo-terminal whose screen side
    is read as fast as the program writes. Nothing is typed."""
    master, slave = pty.openpty()
    start = time.perf_counter()
    pid = spawn(argv, cwd, None, None, None, terminal=slave)
    os.close(slave)
    drawn = 0
    while True:
        ready, _, _ = select.select([master], [], [], 10)
        if not ready:
            continue
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: the program closed its side
            break
        if not chunk:
            break
        drawn += len(chunk)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    os.close(master)
    check_status(argv, status)
    return elapsed, drawn


def check_status(argv, status):
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{' '.join(argv)} ended with {code}")


def peak_kib(argv, cwd, on_pty):
    """Peak resident memory of one run as /usr/bin/time -v reports it (KiB).

    Taken in a run of its own: the high-water mark of a process started
    from this script would count the script's memory from before the exec.
    """
    with tempfile.NamedTemporaryFile("r", prefix="candles-time.") as report:
        wrapped = ["/usr/bin/time", "-v", "-o", report.name] + argv
        if on_pty:
            timed_on_pty(wrapped, cwd)
        else:
            timed_off_terminal(wrapped, cwd)
        for line in report.read().splitlines():
            if "Maximum resident set size" in line:
                return int(line.split(":")[1])
    sys.exit("no peak memory in the report of /usr/bin/time -v")


def measure(program, board, users, repeats, on_pty):
    cat = ["cat", users]
    run = [program, "candles.cfg"]
    timed_off_terminal(cat, board)  # the file in the page cache
    timed_off_terminal(run, board)
    ratios, run_times, cat_times, drawn = [], [], [], []
    for _ in range(repeats):
        cat_time = timed_off_terminal(cat, board)
        if on_pty:
            run_time, bytes_drawn = timed_on_pty(run, board)
            drawn.append(bytes_drawn)
        else:
            run_time = timed_off_terminal(run, board)
        ratios.append(run_time / cat_time)
        run_times.append(run_time)
        cat_times.append(cat_time)
    return {
        "ratio": statistics.median(ratios),
        "run_ms": statistics.median(run_times) * 1000,
        "cat_ms": statistics.median(cat_times) * 1000,
        "peak_kib": max(peak_kib(run, board, on_pty) for _ in range(3)),
        "drawn": statistics.median(drawn) if drawn else 0,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", help="configure and build a release tree here "
                        "instead of the release preset's build/release")
    parser.add_argument("--repeats", type=int, default=11, help="runs per measure (default 11)")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("needs /usr/bin/time (Debian package time)")
    programs = build(args.build_dir)
    mkusers = os.path.join(programs, "tools", "candles-mkusers")
    root = tempfile.mkdtemp(prefix="candles-bench.")
    try:
        print(f"\n{'file':<26} {'console':<7} {'run ms':>8} {'cat ms':>8} {'run/cat':>8} "
              f"{'peak KiB':>9} {'drawn B':>8}  target")
        for edition in EDITIONS:
            program = os.path.join(programs, f"candles{edition}")
            for records in SIZES:
                board, users = make_board(root, mkusers, edition, records, args.seed)
                label = f"{records} x {os.path.getsize(users) // records} B"
                for on_pty, limit in ((False, 2.0), (True, 3.0)):
                    m = measure(program, board, users, args.repeats, on_pty)
                    verdict = "ok" if m["ratio"] <= limit and m["peak_kib"] < 4096 else "MISSED"
                    print(f"{'candles' + edition + ' ' + label:<26} {'pty' if on_pty else 'off':<7} "
                          f"{m['run_ms']:8.1f} {m['cat_ms']:8.1f} {m['ratio']:8.2f} "
                          f"{m['peak_kib']:9d} {m['drawn']:8.0f}  "
                          f"<= {limit:g}x, < 4096 KiB: {verdict}", flush=True)
                shutil.rmtree(board)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
