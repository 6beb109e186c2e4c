#!/usr/bin/env python3
"""scripts/wine-run.sh with wine replaced by a stub on PATH: which ends count
as a start that wine could not make and are tried again (at most three times
in all), which are the program's own and run once, what reaches standard
output and error (byte for byte), and what the runner notes.

    wine_run_test.py SOURCE_DIR
"""
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE_DIR = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else ".").resolve()
RUNNER = SOURCE_DIR / "scripts" / "wine-run.sh"

REPORT = "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018"

# wine64: counts its starts in STUB_STARTS; start N (1 = the first) ends as
# the Nth word of STUB_ENDS says (the last word for all later ones):
#   fail      wine's start failure: its report on standard error, exit 1
#   ok        the program: "out" and "err" without a line end, exit 0
#   exitN     the program: "out\n" on standard output, exit N
#   reportN   the program: "out", wine's report of another start, exit N
#   mixedN    wine's report and a line of the program's on standard error, exit N
#   nearly    a line like wine's report but not one, exit 1
#   sleep     runs for 30 s
#   linger    the program: "out" and "err", exit 0, leaving a process that
#             keeps its standard error open for 60 s (its pid in STUB_LINGERER)
WINE = r"""#!/bin/sh
n=$(($(cat "$STUB_STARTS" 2>/dev/null || echo 0) + 1))
echo "$n" >"$STUB_STARTS"
set -- $STUB_ENDS
while [ $# -gt 1 ] && [ "$n" -gt 1 ]; do shift; n=$((n - 1)); done
case $1 in
  fail) echo "%(report)s" >&2; exit 1 ;;
  ok) printf out; printf 'err\n\nlast' >&2; exit 0 ;;
  exit*) echo out; exit "${1#exit}" ;;
  report*) printf out; echo "%(report)s" >&2; exit "${1#report}" ;;
  mixed*) echo "%(report)s" >&2; echo "Error: the program's own" >&2; exit "${1#mixed}" ;;
  nearly) echo "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data" >&2; exit 1 ;;
  sleep) exec sleep 30 ;;
  linger) sleep 60 </dev/null >/dev/null & echo $! >"$STUB_LINGERER"; printf out; printf err >&2; exit 0 ;;
esac
""" % {"report": REPORT}


def note(attempt, then):
    return f"wine-run.sh: wine could not start prog.exe (attempt {attempt} of 3): {REPORT}; {then}"


class WineRunTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.dir.name)
        stubs = self.root / "bin"
        stubs.mkdir()
        (stubs / "wine64").write_text(WINE)
        (stubs / "wine64").chmod(0o755)
        self.starts = self.root / "starts"
        self.notes = self.root / "notes"
        tmp = self.root / "tmp"
        tmp.mkdir()
        self.env = {"PATH": f"{stubs}:/usr/bin:/bin", "HOME": str(self.root), "TMPDIR": str(tmp),
                    "STUB_STARTS": str(self.starts), "CANDLES_WINE_NOTES": str(self.notes)}

    def tearDown(self):
        lingerer = self.root / "lingerer"
        if lingerer.exists():
            try:
                os.kill(int(lingerer.read_text()), signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.dir.cleanup()

    def run_runner(self, ends, **env):
        self.starts.unlink(missing_ok=True)
        self.notes.unlink(missing_ok=True)
        result = subprocess.run([RUNNER, "prog.exe", "a b"], env=dict(self.env, STUB_ENDS=ends, **env),
                                capture_output=True, stdin=subprocess.DEVNULL, timeout=120)
        starts = int(self.starts.read_text()) if self.starts.exists() else 0
        notes = self.notes.read_text().splitlines() if self.notes.exists() else []
        return result, starts, notes

    def test_ends(self):
        # (wine's ends, exit code, stdout, stderr, starts, notes)
        cases = [
            ("ok", 0, b"out", b"err\n\nlast", 1, []),
            ("fail ok", 0, b"out", b"err\n\nlast", 2, [note(1, "trying again")]),
            ("fail fail ok", 0, b"out", b"err\n\nlast", 3,
             [note(1, "trying again"), note(2, "trying again")]),
            ("fail fail fail ok", 1, b"", (REPORT + "\n").encode(), 3,
             [note(1, "trying again"), note(2, "trying again"), note(3, "giving up")]),
            # The program's own failures run once.
            ("exit1 ok", 1, b"out\n", b"", 1, []),
            ("exit3 ok", 3, b"out\n", b"", 1, []),
            ("mixed1 ok", 1, b"", b"Error: the program's own\n", 1,
             [f"wine-run.sh: wine could not start a process during the run of prog.exe"
              f" (exit code 1): {REPORT}"]),
            ("nearly ok", 1, b"",
             b"err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data\n", 1, []),
            # Wine's report with another exit code: a process the program
            # started, not the program.
            ("report0 ok", 0, b"out", b"", 1,
             [f"wine-run.sh: wine could not start a process during the run of prog.exe"
              f" (exit code 0): {REPORT}"]),
            ("report2 ok", 2, b"out", b"", 1,
             [f"wine-run.sh: wine could not start a process during the run of prog.exe"
              f" (exit code 2): {REPORT}"]),
        ]
        for ends, code, out, err, starts, notes in cases:
            with self.subTest(ends=ends):
                result, got_starts, got_notes = self.run_runner(ends)
                self.assertEqual(result.returncode, code)
                self.assertEqual(result.stdout, out)
                self.assertEqual(result.stderr, err)
                self.assertEqual(got_starts, starts)
                self.assertEqual(got_notes, notes)

    def test_notes_go_to_standard_error_without_a_notes_file(self):
        del self.env["CANDLES_WINE_NOTES"]
        result, starts, _ = self.run_runner("fail ok")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, (note(1, "trying again") + "\n").encode() + b"err\n\nlast")
        self.assertEqual(starts, 2)

    def test_a_process_that_outlives_the_program_does_not_hold_the_runner(self):
        # As the desktop's explorer.exe keeps the standard error it was
        # started with: the run ends with the program.
        started = time.monotonic()
        result, starts, notes = self.run_runner("linger", STUB_LINGERER=str(self.root / "lingerer"))
        self.assertLess(time.monotonic() - started, 30)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"out", b"err"))
        self.assertEqual((starts, notes), (1, []))
        # Nothing of the run is left in the temporary folder.
        self.assertEqual(list(pathlib.Path(self.env["TMPDIR"]).iterdir()), [])

    def test_a_program_still_running_is_stopped(self):
        result, starts, notes = self.run_runner("sleep", CANDLES_WINE_TIMEOUT="1")
        self.assertEqual(result.returncode, 124)
        self.assertEqual((starts, notes), (1, []))


if __name__ == "__main__":
    unittest.main()
