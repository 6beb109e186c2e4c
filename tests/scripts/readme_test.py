#!/usr/bin/env python3
"""README.md against what it describes, and the two user's READMEs made from
it (cmake/user_readme.cmake): the test command's list of steps against
scripts/test-all.sh, the Windows README free of what only Linux has, the
Linux README with the commands that build the package and the archive, and
the table of what a night leaves.

    readme_test.py SOURCE_DIR CMAKE
"""
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

CMAKE = sys.argv.pop(2) if len(sys.argv) > 2 else "cmake"
SOURCE_DIR = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else ".").resolve()
README = (SOURCE_DIR / "README.md").read_text()


def user_readme(part):
    """The user's README for `part` (linux or windows), LF line ends."""
    with tempfile.TemporaryDirectory() as scratch:
        out = pathlib.Path(scratch) / "README"
        subprocess.run([CMAKE, f"-DINPUT={SOURCE_DIR / 'README.md'}", f"-DOUTPUT={out}",
                        f"-DPART={part}", "-P", str(SOURCE_DIR / "cmake" / "user_readme.cmake")],
                       check=True, capture_output=True)
        return out.read_text()


LINUX = user_readme("linux")
WINDOWS = user_readme("windows")


def section(text, heading):
    """The text under `heading` up to the next heading of any level."""
    start = text.index(heading + "\n") + len(heading) + 1
    end = re.compile(r"^#", re.M).search(text, start)
    return text[start:end.start() if end else len(text)]


class ReadmeTest(unittest.TestCase):
    def test_the_test_commands_steps_are_the_scripts(self):
        script = (SOURCE_DIR / "scripts" / "test-all.sh").read_text()
        body = re.search(r"^run_steps\(\) \{\n(.*?)^\}", script, re.M | re.S).group(1)
        commands = re.findall(r'^\s*step "[^"]*" (.*)$', body, re.M)
        self.assertGreater(len(commands), 0)
        listed = re.findall(r"^(\d+)\. (.*(?:\n   .*)*)", section(README, "### The test command"),
                            re.M)
        self.assertEqual([int(number) for number, _ in listed], list(range(1, len(commands) + 1)))
        # Each item names its step: the workflow, the script or what it checks.
        for command, (number, item) in zip(commands, listed):
            words = command.split()
            if words[:3] == ["cmake", "--workflow", "--preset"]:
                wanted = f"the `{words[3]}` workflow"
            elif "/" in words[0]:
                wanted = words[0]
            else:
                wanted = "`/dev/shm`"
            with self.subTest(step=number):
                self.assertIn(wanted, " ".join(item.split()), command)

    def test_the_windows_readme_speaks_of_windows_only(self):
        for word in ("SIGTERM", "SIGHUP", "SIGQUIT", "SIGKILL", "SIGSEGV", "SIGINT", "OOM killer",
                     "prlimit", "systemd", "systemctl", "journalctl", "cron", "state D"):
            with self.subTest(word=word):
                self.assertNotIn(word, WINDOWS)

    def test_the_linux_readme_tells_how_to_build_the_package_and_the_archive(self):
        text = " ".join(section(LINUX, "## Install").split())
        for command in ("cmake --workflow --preset release", "(cd build/release && cpack -G DEB)",
                        "cmake --workflow --preset windows-release",
                        "candles_3.6-1_amd64.deb", "candles-3.6-windows-x64.zip"):
            with self.subTest(command=command):
                self.assertIn(command, text)

    def test_a_kill_between_the_renames_leaves_the_previous_bulletin_under_both_names(self):
        for name, text in (("linux", LINUX), ("windows", WINDOWS)):
            with self.subTest(readme=name):
                killed = [row for row in section(text, "### What a night leaves on disk").splitlines()
                          if row.startswith("| killed")]
                self.assertEqual(len(killed), 1)
                self.assertIn("between the two renames, the previous bulletin under both names",
                              killed[0])
                self.assertIn("older backup gone", killed[0])

    def test_a_mount_that_does_not_answer_holds_the_run(self):
        exit_codes = " ".join(section(LINUX, "## Exit codes").split())
        self.assertNotIn("a hung mount) ends", exit_codes)
        for words in ("held by the kernel", "state D", "SIGKILL too"):
            with self.subTest(words=words):
                self.assertIn(words, exit_codes)


if __name__ == "__main__":
    unittest.main(verbosity=2)
