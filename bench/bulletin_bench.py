#!/usr/bin/env python3
"""Times whole bulletin runs against the floor and `cat` of the same user file.

For each edition and each size of user file (0, 1,000, 32,767 and 300,000
records, made with candles-mkusers) it runs the program, the floor and
`sh -c 'exec cat mwork/users.dat >/dev/null'` in turn, round by round, and
prints the medians of the rounds' ratios run/floor (wall and CPU time) and
run/cat (wall time): once with the console off a terminal (the program under
`sh -c 'exec PROGRAM candles.cfg >/dev/null'`, all streams on /dev/null) and
once on a pseudo-terminal that is the run's controlling terminal, where the
progress line is drawn. Whole processes are timed, start-up included; CPU
time is the child's user and system time (wait4). The peak resident memory
of the program comes from /usr/bin/time -v (Debian package time).

The floor (bench/floor.c, built as bench/candles-floor beside the programs)
is the least program that does a run's work: it reads the configuration,
reads the user file in page-aligned blocks of 256 KiB and compares each
record's two month bytes with this month, writes as many bytes to standard
output as the run's console takes (there: the bytes the run drew on the
terminal), and writes a bulletin of the run's bulletin's size as a run
does: aside, locked, flushed, the previous one made the backup by a second
name, renamed into place and the folder flushed. It runs under `sh -c` as
the program does, on the same streams.

    bench/bulletin_bench.py                      # builds with the release preset
    bench/bulletin_bench.py --build-dir /tmp/rel # builds a release tree there
    bench/bulletin_bench.py --programs DIR       # programs already built in DIR
    bench/bulletin_bench.py --quick --programs build/test

--quick makes small files and one pair of each, to show that the benchmark
works (the test command runs it so); its times mean nothing.

The birthdays of each file fall in the other eleven months, except for
1,500 (half of a smaller file) in the current month: the programs keep this
month's names in a store of 128,000 bytes, so a board whose month overflows
it ends with runtime error 203 before any bulletin is written.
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
SIZES = (0, 1_000, 32_767, 300_000)
QUICK_SIZES = (0, 1_000)
EDITIONS = ("5", "10")
THIS_MONTH_USERS = 1_500
CONFIG = b"BDAY.TXT\r\n.\r\nYes\r\nBenchmark BBS\r\nHappy birthday!\r\n10\r\nNames\r\nYes\r\nAll\r\n"
YARDSTICK = ["sh", "-c", "exec cat mwork/users.dat >/dev/null"]


def build(build_dir):
    """Builds the release programs; returns the directory that holds them."""
    if build_dir is None:
        subprocess.run(["cmake", "--workflow", "--preset", "release"], cwd=SOURCE_DIR, check=True)
        return os.path.join(SOURCE_DIR, "build", "release")
    subprocess.run(["cmake", "-S", SOURCE_DIR, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON", "-DBUILD_TESTING=OFF",
                    "-DCANDLES_WERROR=ON"], check=True)
    # As many jobs as the machine has cores, unless the environment says.
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(len(os.sched_getaffinity(0)))
    subprocess.run(["cmake", "--build", build_dir, "--parallel", jobs], check=True)
    return build_dir


def make_board(root, mkusers, edition, records, seed):
    """A board directory with candles.cfg and mwork/users.dat of `records`."""
    board = os.path.join(root, f"board{edition}-{records}")
    os.makedirs(os.path.join(board, "mwork"))
    with open(os.path.join(board, "candles.cfg"), "wb") as config:
        config.write(CONFIG)
    month = datetime.date.today().month
    others = ",".join(str(m) for m in range(1, 13) if m != month)
    this_month = min(THIS_MONTH_USERS, records // 2)
    parts = [("others.dat", records - this_month, others), ("month.dat", this_month, str(month))]
    users = os.path.join(board, "mwork", "users.dat")
    with open(users, "wb") as out:
        for name, count, months in parts:
            if count == 0:
                continue
            part = os.path.join(root, name)
            subprocess.run([mkusers, "--edition", edition, "--output", part, "--generate",
                            str(count), "--seed", str(seed), "--months", months], check=True)
            with open(part, "rb") as data:
                shutil.copyfileobj(data, out)
            os.remove(part)
    return board


def settle(path):
    """Writes the new file back and drops it from the page cache: the runs'
    warm-up reads it from the disk, as a run finds a user file that was
    read from the disk since the board last wrote it. (How the kernel holds
    a file's pages in its cache, as written or as read, moves the time a
    read of it takes by half.)"""
    os.sync()
    fd = os.open(path, os.O_RDONLY)
    try:
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def spawn(argv, terminal=None):
    """Starts `argv` in the working directory with its streams on /dev/null;
    with `terminal` (the path of a pty's program side) in a session of its
    own whose controlling terminal that is, as in a terminal window. (A
    spawn costs a few milliseconds less than a fork of this script.)"""
    target = terminal if terminal is not None else os.devnull
    actions = [(os.POSIX_SPAWN_OPEN, 0, target, os.O_RDWR, 0),
               (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
    return os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions,
                           setsid=terminal is not None)


def check_status(argv, status):
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{' '.join(argv)} ended with {code}")


def cpu_seconds(usage):
    return usage.ru_utime + usage.ru_stime


def timed_off_terminal(argv):
    """(wall seconds, CPU seconds) of a run with all three streams on
    /dev/null."""
    start = time.perf_counter()
    pid = spawn(argv)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    check_status(argv, status)
    return elapsed, cpu_seconds(usage)


def timed_on_pty(argv):
    """(wall seconds, CPU seconds, bytes drawn) of a run on a pseudo-terminal
    whose screen side is read as fast as the program writes. Nothing is
    typed."""
    master, slave = pty.openpty()
    start = time.perf_counter()
    pid = spawn(argv, terminal=os.ttyname(slave))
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
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    os.close(master)
    check_status(argv, status)
    return elapsed, cpu_seconds(usage), drawn


def peak_kib(argv):
    """Peak resident memory of one run as /usr/bin/time -v reports it (KiB).

    Taken in a run of its own: the high-water mark of a process started
    from this script would count the script's memory from before the exec.
    """
    with tempfile.NamedTemporaryFile("r", prefix="candles-time.") as report:
        timed_off_terminal(["/usr/bin/time", "-v", "-o", report.name] + argv)
        for line in report.read().splitlines():
            if "Maximum resident set size" in line:
                return int(line.split(":")[1])
    sys.exit("no peak memory in the report of /usr/bin/time -v")


def run_work(program):
    """(bulletin bytes, console bytes off a terminal, bytes drawn on a
    terminal) of a run in the working directory: what the floor is given to
    write."""
    off = subprocess.run([program, "candles.cfg"], stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
    _, _, drawn = timed_on_pty(["sh", "-c", f"exec '{program}' candles.cfg"])
    return os.path.getsize("BDAY.TXT"), len(off.stdout), drawn


def measure(program, floor, edition, pairs, on_pty):
    """Median figures of `pairs` rounds in the working directory, each a run
    of the program, one of the floor and one of cat."""
    bulletin_bytes, console_bytes, drawn_bytes = run_work(program)
    shown = drawn_bytes if on_pty else console_bytes
    floor_command = f"exec '{floor}' {edition} candles.cfg {bulletin_bytes} {shown}"
    if on_pty:
        def timed(command):
            return timed_on_pty(["sh", "-c", command])
    else:
        def timed(command):
            return timed_off_terminal(["sh", "-c", command + " >/dev/null"]) + (0,)
    run_command = f"exec '{program}' candles.cfg"
    # The file in the page cache, and the programs' pages too. The floor's
    # run must have done the run's work on disk: its bulletin in place, the
    # run's bulletin kept as the backup.
    timed_off_terminal(YARDSTICK)
    timed(floor_command)
    if os.path.getsize("BDAY.TXT") != bulletin_bytes or \
            os.path.getsize("BDAY.BAK") != bulletin_bytes or \
            any(name.endswith((".candles-new", ".candles-old")) for name in os.listdir(".")):
        sys.exit(f"the floor did not leave a bulletin of {bulletin_bytes} bytes and its backup")
    timed(run_command)
    rounds = []
    for _ in range(pairs):
        cat_wall, _ = timed_off_terminal(YARDSTICK)
        floor_wall, floor_cpu, _ = timed(floor_command)
        run_wall, run_cpu, bytes_drawn = timed(run_command)
        rounds.append((run_wall, run_cpu, floor_wall, floor_cpu, cat_wall, bytes_drawn))
    def median(values):
        return statistics.median(values)
    return {
        "floor_ratio": median(r[0] / r[2] for r in rounds),
        "floor_cpu_ratio": median(r[1] / r[3] for r in rounds),
        "cat_ratio": median(r[0] / r[4] for r in rounds),
        "run_ms": median(r[0] for r in rounds) * 1000,
        "run_cpu_ms": median(r[1] for r in rounds) * 1000,
        "floor_ms": median(r[2] for r in rounds) * 1000,
        "floor_cpu_ms": median(r[3] for r in rounds) * 1000,
        "cat_ms": median(r[4] for r in rounds) * 1000,
        "drawn": median(r[5] for r in rounds),
    }


def load_average():
    return " ".join(f"{value:.2f}" for value in os.getloadavg())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--build-dir", help="configure and build a release tree here "
                       "instead of the release preset's build/release")
    where.add_argument("--programs", help="the programs are built already in this build tree "
                       "(candles5, candles10 and tools/candles-mkusers)")
    parser.add_argument("--pairs", type=int, default=21, help="runs of each, paired (default 21)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--quick", action="store_true",
                        help="small files and one pair each: shows that the benchmark works")
    args = parser.parse_args()

    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("needs /usr/bin/time (Debian package time)")
    programs = os.path.abspath(args.programs) if args.programs else build(args.build_dir)
    mkusers = os.path.join(programs, "tools", "candles-mkusers")
    floor = os.path.join(programs, "bench", "candles-floor")
    if not os.access(floor, os.X_OK):
        sys.exit(f"no floor program {floor} (the build makes it on Linux)")
    sizes = QUICK_SIZES if args.quick else SIZES
    pairs = 1 if args.quick else args.pairs
    root = tempfile.mkdtemp(prefix="candles-bench.")
    try:
        print(f"Whole runs against the floor and `sh -c 'exec cat mwork/users.dat >/dev/null'`, "
              f"median of {pairs} rounds; load average {load_average()}", flush=True)
        print()
        print("| Board | console | run ms | floor ms | run / floor | run CPU ms | floor CPU ms "
              "| run / floor, CPU | cat ms | run / cat | peak KiB | drawn B |")
        print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|", flush=True)
        for edition in EDITIONS:
            program = os.path.join(programs, f"candles{edition}")
            for records in sizes:
                board = make_board(root, mkusers, edition, records, args.seed)
                settle(os.path.join(board, "mwork", "users.dat"))
                os.chdir(board)
                label = f"`candles{edition}`, {records:,} records"
                peak = max(peak_kib([program, "candles.cfg"]) for _ in range(3))
                for on_pty in (False, True):
                    m = measure(program, floor, edition, pairs, on_pty)
                    print(f"| {label} | {'pty' if on_pty else 'off'} | {m['run_ms']:.1f} | "
                          f"{m['floor_ms']:.1f} | {m['floor_ratio']:.2f} | "
                          f"{m['run_cpu_ms']:.1f} | {m['floor_cpu_ms']:.1f} | "
                          f"{m['floor_cpu_ratio']:.2f} | {m['cat_ms']:.1f} | "
                          f"{m['cat_ratio']:.2f} | {peak} | {m['drawn']:.0f} |", flush=True)
                os.chdir(root)
                shutil.rmtree(board)
        print()
        print(f"load average {load_average()}")
    finally:
        os.chdir(SOURCE_DIR)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
