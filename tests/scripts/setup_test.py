#!/usr/bin/env python3
"""scripts/setup.sh run as the scripts and a user run it, with dpkg-query,
apt-get and id replaced by stubs on PATH: which packages count as missing,
what is installed as root (apt-get update once, then one install of exactly
the missing packages), what another user is told, and the exit codes.

    setup_test.py SOURCE_DIR
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else ".").resolve()
SETUP = SOURCE_DIR / "scripts" / "setup.sh"

# dpkg-query -W -f='${Status}\n' PACKAGE: "install ok installed" for the
# packages in STUB_INSTALLED, "deinstall ok config-files" for those in
# STUB_CONFIG_FILES (removed, its configuration kept), else not found.
DPKG_QUERY = r"""#!/bin/sh
package=$(for last; do :; done; echo "$last")
for p in $STUB_INSTALLED; do
  [ "$p" = "$package" ] && { echo "install ok installed"; exit 0; }
done
for p in $STUB_CONFIG_FILES; do
  [ "$p" = "$package" ] && { echo "deinstall ok config-files"; exit 0; }
done
echo "dpkg-query: no packages found matching $package" >&2
exit 1
"""

# apt-get: logs its arguments and DEBIAN_FRONTEND, one call a line, and
# exits with STUB_APT_<VERB>_STATUS (0 when unset).
APT_GET = r"""#!/bin/sh
echo "$* [DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}]" >>"$STUB_LOG"
case $1 in
  update) exit "${STUB_APT_UPDATE_STATUS:-0}" ;;
  install) exit "${STUB_APT_INSTALL_STATUS:-0}" ;;
esac
exit 0
"""

# sudo: never to be run; only its presence counts.
SUDO = r"""#!/bin/sh
echo "sudo $*" >>"$STUB_LOG"
exit 1
"""

# getent -s files shadow root: root's entry with STUB_ROOT_SHADOW as its
# password field; nothing and exit code 2 when it is unset (the shadow file
# closed to the user). Any other query fails: the entry systemd's name
# service makes up for a user who cannot read the file is no answer.
GETENT = r"""#!/bin/sh
[ "$*" = "-s files shadow root" ] || exit 1
[ -n "${STUB_ROOT_SHADOW+set}" ] || exit 2
echo "root:$STUB_ROOT_SHADOW:19700:0:99999:7:::"
"""

# id -u: STUB_UID.
ID = r"""#!/bin/sh
[ "$1" = "-u" ] && { echo "$STUB_UID"; exit 0; }
exit 1
"""


def group(name):
    """The packages `setup.sh list NAME` prints, in order."""
    out = subprocess.run([SETUP, "list", name], check=True, capture_output=True, text=True)
    return out.stdout.split()


RUN = group("run")
TEST = group("test")


class SetupScriptTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.dir.name)
        stubs = self.root / "bin"
        stubs.mkdir()
        for name, text in {"dpkg-query": DPKG_QUERY, "apt-get": APT_GET, "id": ID,
                           "sudo": SUDO, "getent": GETENT}.items():
            (stubs / name).write_text(text)
            (stubs / name).chmod(0o755)
        # A machine without sudo: the stubs but sudo, and the few tools the
        # script runs.
        self.no_sudo = self.root / "no-sudo"
        self.no_sudo.mkdir()
        for name in ("dpkg-query", "apt-get", "id", "getent"):
            (self.no_sudo / name).symlink_to(stubs / name)
        for name in ("bash", "grep", "sed"):
            (self.no_sudo / name).symlink_to(shutil.which(name))
        self.log = self.root / "apt.log"
        self.env = {
            "PATH": f"{stubs}:/usr/bin:/bin",
            "STUB_LOG": str(self.log),
            "HOME": str(self.root),
        }

    def tearDown(self):
        self.dir.cleanup()

    def setup_sh(self, args, installed, uid=0, config_files=(), **stub_env):
        env = dict(self.env, STUB_INSTALLED=" ".join(installed),
                   STUB_CONFIG_FILES=" ".join(config_files), STUB_UID=str(uid), **stub_env)
        return subprocess.run([SETUP, *args], env=env, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=60)

    def apt_calls(self):
        return self.log.read_text().splitlines() if self.log.exists() else []

    def test_groups(self):
        # The test group holds the run group first, then its own packages,
        # each package once.
        self.assertEqual(TEST[:len(RUN)], RUN)
        self.assertEqual(len(set(TEST)), len(TEST), TEST)
        for package in ("cmake", "g++", "make", "libfaketime"):
            self.assertIn(package, RUN)

    def test_missing_packages_as_root_and_as_a_user(self):
        # (group, installed, config-files only, packages that must be installed)
        cases = [
            ("run", RUN, [], []),
            ("test", TEST, [], []),
            ("run", [p for p in RUN if p != "libfaketime"], [], ["libfaketime"]),
            ("run", [], [], RUN),
            ("test", RUN, [], TEST[len(RUN):]),
            ("test", [p for p in TEST if p not in ("g++", "lintian", "wine64")], [],
             ["g++", "lintian", "wine64"]),
            # Removed with its configuration kept: not installed.
            ("run", [p for p in RUN if p != "make"], ["make"], ["make"]),
        ]
        for group_name, installed, config_files, missing in cases:
            with self.subTest(group=group_name, missing=missing, uid=0):
                self.log.unlink(missing_ok=True)
                result = self.setup_sh([group_name], installed, 0, config_files)
                self.assertEqual(result.returncode, 0, result.stderr)
                expected = [] if not missing else [
                    "update [DEBIAN_FRONTEND=noninteractive]",
                    "install -y --no-install-recommends " + " ".join(missing)
                    + " [DEBIAN_FRONTEND=noninteractive]"]
                self.assertEqual(self.apt_calls(), expected)
            with self.subTest(group=group_name, missing=missing, uid=1000):
                self.log.unlink(missing_ok=True)
                result = self.setup_sh([group_name], installed, 1000, config_files)
                self.assertEqual(self.apt_calls(), [])
                if missing:
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stdout, "sudo apt-get install -y --no-install-recommends "
                                     + " ".join(missing) + "\n")
                    self.assertIn(group_name, result.stderr)
                else:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stdout, "")

    def test_without_sudo_the_user_is_given_a_su_line(self):
        missing = ["libfaketime"]
        installed = [p for p in RUN if p not in missing]
        env = dict(self.env, PATH=str(self.no_sudo), STUB_INSTALLED=" ".join(installed),
                   STUB_CONFIG_FILES="", STUB_UID="1000")
        result = subprocess.run([SETUP, "run"], env=env, capture_output=True, text=True,
                                stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout, "su -c 'apt-get update && apt-get install -y "
                         "--no-install-recommends libfaketime'\n")
        self.assertEqual(self.apt_calls(), [])

    def test_without_sudo_a_root_without_password_gets_a_line_for_root(self):
        # (root's password field, or None where the user may not read it;
        # the line printed; words of the message)
        install = "apt-get install -y --no-install-recommends libfaketime"
        su_line = f"su -c 'apt-get update && {install}'\n"
        as_root = f"apt-get update && {install}\n"
        cases = [
            ("*", as_root, "root has no password here, so su cannot be used"),
            ("!", as_root, "root has no password here"),
            ("!$y$j9T$salt$hash", as_root, "root has no password here"),
            ("$y$j9T$salt$hash", su_line, "install them with:"),
            (None, su_line, "where root has none (a debootstrap root, a container), "
                            "run the command in its quotes as root"),
        ]
        installed = [p for p in RUN if p != "libfaketime"]
        for field, line, words in cases:
            with self.subTest(field=field):
                env = dict(self.env, PATH=str(self.no_sudo), STUB_INSTALLED=" ".join(installed),
                           STUB_CONFIG_FILES="", STUB_UID="1000")
                if field is not None:
                    env["STUB_ROOT_SHADOW"] = field
                result = subprocess.run([SETUP, "run"], env=env, capture_output=True, text=True,
                                        stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stdout, line)
                self.assertIn(words, result.stderr)
                self.assertIn("'run' needs these Debian packages", result.stderr)
                self.assertEqual(self.apt_calls(), [])
        # With sudo, root's password does not matter.
        result = self.setup_sh(["run"], installed, 1000, STUB_ROOT_SHADOW="*")
        self.assertEqual(result.stdout, f"sudo {install}\n")

    def test_failing_apt_get_fails_the_set_up(self):
        # (stub settings, apt-get calls made)
        cases = [
            ({"STUB_APT_UPDATE_STATUS": "100"}, ["update"]),
            ({"STUB_APT_INSTALL_STATUS": "100"}, ["update", "install"]),
        ]
        for stub_env, verbs in cases:
            with self.subTest(stub_env=stub_env):
                self.log.unlink(missing_ok=True)
                result = self.setup_sh(["run"], [], 0, **stub_env)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual([call.split()[0] for call in self.apt_calls()], verbs)

    def test_bad_command_lines(self):
        for args in ([], ["bogus"], ["run", "extra"], ["list"], ["list", "bogus"],
                     ["list", "run", "extra"], ["-x"]):
            with self.subTest(args=args):
                result = self.setup_sh(args, [], 0)
                self.assertEqual(result.returncode, 2)
                self.assertIn("usage:", result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(self.apt_calls(), [])
        for args in (["--help"], ["-h"]):
            with self.subTest(args=args):
                result = self.setup_sh(args, [], 0)
                self.assertEqual(result.returncode, 0)
                self.assertIn("scripts/setup.sh run ", result.stdout)
                self.assertEqual(result.stderr, "")
                self.assertEqual(self.apt_calls(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
