#!/usr/bin/env python3
"""A seeded random sample of single-line mutants of src/, each built and tested.

Every C++ source and header under src/ (not src/host/win32, src/host/memory,
src/view/win32, nor the generated version header) is read, and every place
where one of these single-line changes applies is listed:

    call-deleted   a call statement alone on its line becomes {}
    break          continue <-> break
    return-bool    return false <-> return true
    equality       == <-> !=
    relational     < <-> <=, > <-> >= (written with blanks around them)
    logical        && <-> ||
    arithmetic     + <-> -, += <-> -=
    constant       an integer literal: 0 -> 1, 1 -> 0, n -> n + 1
    negated        if (c) / while (c) -> if (!(c)) / while (!(c))

Comments, string and character literals, preprocessor lines, static_assert
lines and the parts of a file built only for Windows (#ifdef _WIN32) are
left alone. The list is shuffled with the seed; the first --count mutants
are the sample, so a larger count with the same seed only adds mutants.

Each worker (--jobs) has a copy of the checkout's tracked files and a build
tree of its own (--work-dir/w<N>/src and .../build: Debug, no sanitizers,
warnings as errors, tests on, as the valgrind preset); with --commit REV the
copies hold REV's files instead, so that tests added to the checkout
meanwhile do not count. A mutant is written into a copy only, never into
the checkout, and the copy's file gets its own bytes back after it, also on
an error, Ctrl-C or SIGTERM. The build is incremental (a worker takes the
next mutant of the file it has just built where there is one); a mutant
whose build fails is "not compiled". The tests run in three steps, each
stopping at its first failure: the unit test program, then ctest without
the slow packaging and layer checks (--stop-on-failure), then those. A
failure is "caught"; a test past its time (the unit test program past
--unit-timeout), or a mutant whose tests ran past --test-timeout seconds in
all, is "caught-timeout"; anything else is "alive". Before the first mutant
every worker runs the same steps on its unchanged tree, which must pass.

    tools/mutation_sample.py --seed 2027 --count 340 --jobs 2 --threads 4
    tools/mutation_sample.py --seed 2027 --count 380 --resume   # 40 more
    tools/mutation_sample.py --seed 2027 --count 5 --list       # show only
    tools/mutation_sample.py --seed 2027 --count 340 --ids 4,17 --out again.csv

It writes --out (CSV, one row a mutant, written as results come in) and
the same with .md (counts and a table). --resume keeps the rows already in
the CSV. It is not part of the test command; CI does not run it.
"""

import argparse
import csv
import io
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tarfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LEFT_OUT = ("src/host/win32/", "src/host/memory/", "src/view/win32/")
LEFT_OUT_FILES = ("src/text/program_version.h.in",)
SLOW_TESTS = r"^tools\.(release_package|deb_package|layers)$"
UNIT_PROGRAM = "tests/candles_unit_tests"
KEYWORDS = {"return", "if", "while", "for", "switch", "case", "delete", "throw", "goto",
            "using", "typedef", "else", "do", "static_assert", "co_return", "sizeof",
            "new", "default", "template", "namespace", "static_cast", "reinterpret_cast",
            "const_cast", "dynamic_cast", "decltype", "alignof", "noexcept", "operator"}


# --- listing the mutants -------------------------------------------------

def masked(text):
    """The text with comments and literal contents blanked, same length."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out[i:j] = " " * (j - i)
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out[i:j] = [ch if ch == "\n" else " " for ch in text[i:j]]
            i = j
        elif c == '"' and i > 0 and text[i - 1] == "R":
            m = re.match(r'"([^(\s]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out[i + 1:j - 1] = [ch if ch == "\n" else "x" for ch in text[i + 1:j - 1]]
            i = j
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out[i + 1:j - 1] = "x" * (j - 1 - (i + 1))
            i = j
        else:
            i += 1
    return "".join(out)


def windows_only_lines(lines):
    """Line numbers (0-based) that only the Windows build compiles."""
    skip, stack = set(), []
    for k, line in enumerate(lines):
        s = line.strip()
        m = re.match(r"#\s*(ifdef|ifndef|if|elif|else|endif)\b(.*)", s)
        if m:
            word, rest = m.group(1), m.group(2)
            win = "_WIN32" in rest
            if word in ("ifdef", "if"):
                stack.append("win" if win and "!" not in rest else
                             ("posix" if win else "any"))
            elif word == "ifndef":
                stack.append("posix" if win else "any")
            elif word == "else" and stack:
                stack[-1] = {"win": "posix", "posix": "win"}.get(stack[-1], "any")
            elif word == "elif" and stack:
                stack[-1] = "any"
            elif word == "endif" and stack:
                stack.pop()
            continue
        if "win" in stack:
            skip.add(k)
    return skip


def matching_paren(code, start):
    depth = 0
    for j in range(start, len(code)):
        if code[j] == "(":
            depth += 1
        elif code[j] == ")":
            depth -= 1
            if depth == 0:
                return j
    return -1


def starts_statement(prev_code):
    p = prev_code.rstrip()
    return (not p or p.endswith((";", "{", "}", ":")) or p.endswith(")")
            or re.search(r"\belse$", p) is not None)


def line_mutants(line, code, prev_code):
    """(kind, mutated line) for every change that applies to one line."""
    found = []

    def swap(m, new):
        found_line = line[:m.start()] + new + line[m.end():]
        return found_line

    for m in re.finditer(r"\bcontinue\s*;|\bbreak\s*;", code):
        found.append(("break", swap(m, "break;" if m.group().startswith("c") else "continue;")))
    for m in re.finditer(r"\breturn\s+(true|false)\s*;", code):
        found.append(("return-bool",
                      swap(m, "return false;" if m.group(1) == "true" else "return true;")))
    for m in re.finditer(r"[=!]=(?!=)", code):
        if m.start() > 0 and code[m.start() - 1] in "=!<>":
            continue
        found.append(("equality", swap(m, "!=" if m.group() == "==" else "==")))
    for m in re.finditer(r"(?<=\s)(<=|>=|<|>)(?=\s)", code):
        new = {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}[m.group()]
        found.append(("relational", swap(m, new)))
    for m in re.finditer(r"(?<=\s)(&&|\|\|)(?=\s)", code):
        found.append(("logical", swap(m, "||" if m.group() == "&&" else "&&")))
    for m in re.finditer(r"(?<=\s)([+-]=?)(?=\s)", code):
        new = {"+": "-", "-": "+", "+=": "-=", "-=": "+="}[m.group()]
        found.append(("arithmetic", swap(m, new)))
    for m in re.finditer(r"(?<![\w.'])(?<!\) = )(0[xX][0-9a-fA-F']+|\d[\d']*)([uUlLzZ]*)(?![\w.'])", code):
        digits = m.group(1).replace("'", "")
        value = int(digits, 16) if digits[:2].lower() == "0x" else int(digits, 10)
        if digits[:2].lower() != "0x" and len(digits) > 1 and digits.startswith("0"):
            continue  # octal: left alone
        new_value = {0: 1, 1: 0}.get(value, value + 1)
        if digits[:2].lower() == "0x":
            width = len(digits) - 2
            text = digits[:2] + (f"{new_value:0{width}X}" if digits[2:].isupper() or
                                 digits[2:].isdigit() else f"{new_value:0{width}x}")
        else:
            text = str(new_value)
        found.append(("constant", line[:m.start()] + text + m.group(2) + line[m.end():]))
    for m in re.finditer(r"\b(if|while)\s*\(", code):
        open_at = m.end() - 1
        close_at = matching_paren(code, open_at)
        if close_at < 0:
            continue
        inner = line[open_at + 1:close_at]
        found.append(("negated", line[:open_at + 1] + "!(" + inner + ")" + line[close_at:]))
    stripped = code.strip()
    call = re.match(r"(?:::)?[A-Za-z_]\w*(?:(?:::|\.|->)~?[A-Za-z_]\w*)*(?:<[^;()]*>)?\s*\(",
                    stripped)
    if call and starts_statement(prev_code) and stripped.endswith(";"):
        first = re.match(r"[A-Za-z_]\w*", stripped.lstrip(":")).group()
        close_at = matching_paren(stripped, call.end() - 1)
        tail = stripped[close_at + 1:].strip() if close_at >= 0 else ""
        if first not in KEYWORDS and tail == ";" :
            indent = line[:len(line) - len(line.lstrip())]
            found.append(("call-deleted", indent + "{}"))
    return found


def source_files(root):
    listed = subprocess.run(["git", "-C", str(root), "ls-files", "src"], check=True,
                            capture_output=True, text=True).stdout.split()
    return sorted(p for p in listed if p.endswith((".cc", ".h")) and
                  not p.startswith(LEFT_OUT) and p not in LEFT_OUT_FILES)


def all_mutants(root):
    mutants = []
    for rel in source_files(root):
        text = (root / rel).read_text(encoding="utf-8")
        lines = text.split("\n")
        code_lines = masked(text).split("\n")
        windows = windows_only_lines(lines)
        prev_code = ""
        for k, (line, code) in enumerate(zip(lines, code_lines)):
            s = code.strip()
            if not s:
                continue
            if (k in windows or s.startswith("#") or "static_assert" in code):
                prev_code = code
                continue
            for kind, new in line_mutants(line, code, prev_code):
                if new != line:
                    mutants.append({"file": rel, "line": k + 1, "kind": kind,
                                    "original": line.strip(), "mutant": new.strip(),
                                    "new_line": new})
            prev_code = code
    return mutants


def sample(root, seed, count):
    mutants = all_mutants(root)
    order = list(range(len(mutants)))
    random.Random(seed).shuffle(order)
    chosen = []
    for rank, index in enumerate(order[:count]):
        m = dict(mutants[index])
        m["id"] = rank + 1
        chosen.append(m)
    return chosen, len(mutants)


# --- building and testing ------------------------------------------------

def tracked_files(commit):
    """(path, mode, bytes) of every tracked file: in the checkout, or in `commit`."""
    if commit:
        archive = subprocess.run(["git", "-C", str(ROOT), "archive", "--format=tar", commit],
                                 check=True, capture_output=True).stdout
        with tarfile.open(fileobj=io.BytesIO(archive)) as tar:
            for member in tar.getmembers():
                if member.isfile():
                    yield member.name, member.mode, tar.extractfile(member).read()
        return
    listed = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-z"], check=True,
                            capture_output=True).stdout.decode().split("\0")
    for rel in filter(None, listed):
        source = ROOT / rel
        if source.is_file() and not source.is_symlink():
            yield rel, source.stat().st_mode & 0o7777, source.read_bytes()


class Stopped(Exception):
    pass


class Worker:
    def __init__(self, number, work_dir, threads, test_timeout, unit_timeout, log):
        self.number = number
        self.base = work_dir / f"w{number}"
        self.src = self.base / "src"
        self.build = self.base / "build"
        self.tmp = Path(os.environ.get("TMPDIR", "/tmp")) / f"candles-mutation-w{number}"
        self.threads = threads
        self.test_timeout = test_timeout
        self.unit_timeout = unit_timeout
        self.log = log
        self.process = None
        self.stopping = False
        self.last_file = None

    def env(self):
        env = dict(os.environ)
        env["CMAKE_BUILD_PARALLEL_LEVEL"] = str(self.threads)
        env["CTEST_PARALLEL_LEVEL"] = str(self.threads)
        env["TMPDIR"] = str(self.tmp)
        return env

    def run(self, command, timeout=None, cwd=None):
        """(exit code or None on a timeout, output)."""
        if self.stopping:
            raise Stopped()
        self.process = subprocess.Popen(command, cwd=cwd or self.base, env=self.env(),
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        start_new_session=True, text=True, errors="replace")
        try:
            out, _ = self.process.communicate(timeout=timeout)
            code = self.process.returncode
        except subprocess.TimeoutExpired:
            self.kill()
            out, _ = self.process.communicate()
            code = None
        finally:
            self.process = None
        if self.stopping:
            raise Stopped()
        return code, out

    def kill(self):
        process = self.process
        if process is not None and process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def set_up(self, commit):
        """Copies the checkout's tracked files, or those of `commit`, where they
        differ from the copy's, and builds."""
        self.base.mkdir(parents=True, exist_ok=True)
        for rel, mode, content in tracked_files(commit):
            copy = self.src / rel
            if copy.is_file() and copy.read_bytes() == content:
                continue
            copy.parent.mkdir(parents=True, exist_ok=True)
            copy.write_bytes(content)
            copy.chmod(mode)
        if not (self.build / "CMakeCache.txt").is_file():
            code, out = self.run(["cmake", "-S", str(self.src), "-B", str(self.build),
                                  "-DCMAKE_BUILD_TYPE=Debug", "-DCMAKE_CXX_COMPILER=g++",
                                  "-DCANDLES_SANITIZE=OFF", "-DCANDLES_WERROR=ON",
                                  "-DBUILD_TESTING=ON"])
            if code != 0:
                raise RuntimeError(f"worker {self.number}: configure failed\n{out[-3000:]}")
        code, out = self.run(["cmake", "--build", str(self.build)])
        if code != 0:
            raise RuntimeError(f"worker {self.number}: the unchanged tree does not build\n"
                               f"{out[-3000:]}")
        result, failure, _ = self.test()
        if result != "alive":
            raise RuntimeError(f"worker {self.number}: the unchanged tree fails its tests: "
                               f"{result} {failure}")

    def fresh_tmp(self):
        shutil.rmtree(self.tmp, ignore_errors=True)
        self.tmp.mkdir(parents=True)

    def test(self):
        """(result, first failing test, seconds)."""
        self.fresh_tmp()
        started = time.monotonic()

        def left():
            return max(1.0, self.test_timeout - (time.monotonic() - started))
        try:
            code, out = self.run([str(self.build / UNIT_PROGRAM), "--gtest_fail_fast",
                                  "--gtest_brief=1"], timeout=min(left(), self.unit_timeout),
                                 cwd=self.build)
            if code is None:
                return "caught-timeout", "candles_unit_tests", time.monotonic() - started
            if code != 0:
                m = re.search(r"\[  FAILED  \] (\S+)", out)
                name = m.group(1) if m else f"candles_unit_tests (exit {code})"
                return "caught", name, time.monotonic() - started
            for selection in (["-E", SLOW_TESTS], ["-R", SLOW_TESTS]):
                code, out = self.run(["ctest", "--test-dir", str(self.build), "-j",
                                      str(self.threads), "--stop-on-failure", "--timeout", "120"]
                                     + selection, timeout=left())
                if code is None:
                    running = re.findall(r"Start\s+\d+: (\S+)", out)
                    return ("caught-timeout", running[-1] if running else "ctest",
                            time.monotonic() - started)
                if code != 0:
                    result, name = first_ctest_failure(out)
                    return result, name, time.monotonic() - started
            return "alive", "", time.monotonic() - started
        finally:
            shutil.rmtree(self.tmp, ignore_errors=True)

    def try_mutant(self, mutant):
        path = self.src / mutant["file"]
        original = path.read_bytes()
        lines = original.decode("utf-8").split("\n")
        if lines[mutant["line"] - 1].strip() != mutant["original"]:
            raise RuntimeError(f"{mutant['file']}:{mutant['line']} is not the listed line")
        lines[mutant["line"] - 1] = mutant["new_line"]
        started = time.monotonic()
        try:
            path.write_bytes("\n".join(lines).encode("utf-8"))
            code, out = self.run(["cmake", "--build", str(self.build)], timeout=1800)
            build_s = time.monotonic() - started
            if code != 0:
                return {"result": "not compiled", "failure": first_error(out),
                        "build_s": build_s, "test_s": 0.0}
            result, failure, test_s = self.test()
            return {"result": result, "failure": failure, "build_s": build_s,
                    "test_s": test_s}
        finally:
            path.write_bytes(original)


def first_error(out):
    m = re.search(r"error: (.*)", out)
    return m.group(1)[:120] if m else "build failed"


def first_ctest_failure(out):
    for line in out.splitlines():
        m = re.search(r"Test\s+#\d+: (\S+) \.*\s*(.*)$", line)
        if not m:
            continue
        status = m.group(2)
        if "Passed" in status or "Skipped" in status or "Disabled" in status:
            continue
        return ("caught-timeout" if "Timeout" in status else "caught"), m.group(1)
    return "caught", "ctest (no test named)"


# --- the run ---------------------------------------------------------------

FIELDS = ["id", "file", "line", "kind", "original", "mutant", "result", "failure",
          "build_s", "test_s"]


def read_done(out_path):
    if not out_path.is_file():
        return {}
    with out_path.open(newline="") as f:
        return {int(row["id"]): row for row in csv.DictReader(f)}


def write_csv(out_path, rows):
    tmp = out_path.with_suffix(".csv.tmp")
    with tmp.open("w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=FIELDS, extrasaction="ignore")
        writer.writeheader()
        for row in sorted(rows.values(), key=lambda r: int(r["id"])):
            writer.writerow(row)
    tmp.replace(out_path)


def write_markdown(md_path, rows, seed, count, total_sites):
    results = [r["result"] for r in rows.values()]
    counted = {k: results.count(k) for k in
               ("caught", "caught-timeout", "alive", "not compiled")}
    compiled = counted["caught"] + counted["caught-timeout"] + counted["alive"]
    killed = counted["caught"] + counted["caught-timeout"]
    lines = [f"# Mutation sample of src/", "",
             f"Seed {seed}; {len(rows)} of the first {count} mutants run, out of "
             f"{total_sites} listed.", "",
             "| sampled | compiled | caught | caught-timeout | alive | not compiled | "
             "killed of compiled |",
             "|---|---|---|---|---|---|---|",
             f"| {len(rows)} | {compiled} | {counted['caught']} | {counted['caught-timeout']} | "
             f"{counted['alive']} | {counted['not compiled']} | "
             f"{(100.0 * killed / compiled) if compiled else 0:.1f}% |", "",
             "| id | file:line | kind | original | mutant | result | first failure |",
             "|---|---|---|---|---|---|---|"]

    def cell(text):
        return "`" + str(text).replace("|", "\\|").replace("`", "'") + "`" if text else ""
    for r in sorted(rows.values(), key=lambda r: int(r["id"])):
        lines.append(f"| {r['id']} | {r['file']}:{r['line']} | {r['kind']} | "
                     f"{cell(r['original'])} | {cell(r['mutant'])} | {r['result']} | "
                     f"{cell(r['failure'])} |")
    md_path.write_text("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seed", type=int, default=2027)
    parser.add_argument("--count", type=int, default=340, help="mutants in the sample")
    parser.add_argument("--jobs", type=int, default=2, help="build trees at once")
    parser.add_argument("--threads", type=int, default=4,
                        help="build and test threads in each tree")
    parser.add_argument("--test-timeout", type=float, default=300,
                        help="seconds all tests of one mutant may take")
    parser.add_argument("--unit-timeout", type=float, default=60,
                        help="seconds the unit test program may take (it takes about 2)")
    parser.add_argument("--work-dir", type=Path, default=Path("/work/mut-trees"))
    parser.add_argument("--out", type=Path, default=Path("mutation-sample.csv"))
    parser.add_argument("--commit", help="test the tree of this commit, not the checkout's")
    parser.add_argument("--resume", action="store_true",
                        help="keep the mutants already in --out")
    parser.add_argument("--ids", help="only these mutants of the sample (1,5,9): to try the "
                        "survivors of a run again on a later commit")
    parser.add_argument("--list", action="store_true", help="print the sample and stop")
    args = parser.parse_args()

    chosen, total_sites = sample(ROOT, args.seed, args.count)
    if args.ids:
        wanted = {int(i) for i in args.ids.split(",")}
        chosen = [m for m in chosen if m["id"] in wanted]
    if args.list:
        print(f"{total_sites} mutants listed; seed {args.seed}")
        for m in chosen:
            print(f"{m['id']:4} {m['file']}:{m['line']} {m['kind']}: {m['original']!r} -> "
                  f"{m['mutant']!r}")
        return 0

    rows = read_done(args.out) if args.resume else {}
    md_path = args.out.with_suffix(".md")
    todo = [m for m in chosen if m["id"] not in rows]
    lock = threading.Lock()
    log_lock = threading.Lock()

    def log(text):
        with log_lock:
            print(time.strftime("%H:%M:%S"), text, flush=True)

    workers = [Worker(n, args.work_dir, args.threads, args.test_timeout, args.unit_timeout, log)
               for n in range(1, args.jobs + 1)]
    errors = []

    def next_mutant(worker):
        with lock:
            if not todo:
                return None
            same = [m for m in todo if m["file"] == worker.last_file]
            m = same[0] if same else todo[0]
            todo.remove(m)
            worker.last_file = m["file"]
            return m

    def work(worker):
        try:
            log(f"worker {worker.number}: setting up {worker.base}")
            worker.set_up(args.commit)
            log(f"worker {worker.number}: the unchanged tree builds and passes")
            while True:
                m = next_mutant(worker)
                if m is None:
                    return
                outcome = worker.try_mutant(m)
                row = {k: m[k] for k in ("id", "file", "line", "kind", "original", "mutant")}
                row.update(outcome)
                row["build_s"] = f"{outcome['build_s']:.1f}"
                row["test_s"] = f"{outcome['test_s']:.1f}"
                with lock:
                    rows[m["id"]] = row
                    write_csv(args.out, rows)
                    write_markdown(md_path, rows, args.seed, args.count, total_sites)
                    done = len(rows)
                log(f"[{done}/{len(chosen)}] #{m['id']} {m['file']}:{m['line']} {m['kind']} "
                    f"-> {row['result']} {row['failure']}")
        except Stopped:
            pass
        except Exception as error:  # reported after the others stop
            errors.append(error)
            for other in workers:
                other.stopping = True
                other.kill()

    def interrupt(signum, frame):
        raise KeyboardInterrupt()
    signal.signal(signal.SIGTERM, interrupt)
    signal.signal(signal.SIGHUP, interrupt)
    signal.signal(signal.SIGINT, interrupt)

    threads = [threading.Thread(target=work, args=(w,), daemon=True) for w in workers]
    for t in threads:
        t.start()
    try:
        while any(t.is_alive() for t in threads):
            for t in threads:
                t.join(timeout=0.5)
    except KeyboardInterrupt:
        log("interrupted: stopping the workers, giving the copies their files back")
        for w in workers:
            w.stopping = True
            w.kill()
        for t in threads:
            t.join()
        write_markdown(md_path, rows, args.seed, args.count, total_sites)
        return 130
    write_markdown(md_path, rows, args.seed, args.count, total_sites)
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
