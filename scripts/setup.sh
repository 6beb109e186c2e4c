#!/usr/bin/env bash
# The Debian packages the project needs, and their installation.
#
#   scripts/setup.sh run          what building and running the example needs
#   scripts/setup.sh test         what every test needs (the run group included)
#   scripts/setup.sh list GROUP   prints the group's packages, one a line
#   scripts/setup.sh --help       prints this text
#
# `run` and `test` install the group's packages that are missing. As root
# they run `apt-get update` once and then `apt-get install`; as any other
# user they print the one line that would, and exit 1: `sudo apt-get
# install ...`, or where sudo is not installed (a fresh Debian 12 with a
# root password has none) `su -c '...'`, which asks for root's password.
# Where root has no password (a debootstrap root, a container: its entry in
# /etc/shadow is locked) su cannot be used; when this user may read that
# entry, the line is then the command to run as root, `apt-get update &&
# apt-get install ...`, and otherwise the message says so beside the su line.
# Nothing missing: nothing is run, exit 0.
set -euo pipefail

# Building the release programs and running them on the example board;
# libfaketime, preloaded, runs the example as if it were another day
# (scripts/run-on-date.sh).
run_packages=(
  cmake g++ make
  libfaketime
)

# The tests, on top of the run group.
test_packages=(
  libgtest-dev                      # GoogleTest for the unit and end-to-end tests
  clang libclang-rt-14-dev          # libFuzzer targets and their sanitizer runtime
  valgrind                          # the valgrind preset's memcheck runs
  time                              # /usr/bin/time: the benchmark's peak memory
  python3                           # the preview's pixel and code-page tests, the benchmark
  groff man-db                      # the manual pages' checks (groff -ww, man -l)
  dpkg-dev fakeroot lintian         # building and checking the Debian package
  chromium fonts-dejavu-core        # the preview's HTML page drawn headless
  ansilove                          # the preview's ANSI file drawn by an ANSI renderer
  g++-mingw-w64-x86-64-posix wine wine64  # the Windows cross build and its tests
  googletest                        # GoogleTest's source, built for the Windows target
  e2fsprogs                         # mkfs.ext4: the power cut on a loop-mounted file system
  strace                            # signals and failed flushes sent at a chosen system call
)

usage() {
  echo "usage: $0 run|test|list run|list test" >&2
  exit 2
}

# Prints the packages of group $1, one a line.
group_packages() {
  case $1 in
    run) printf '%s\n' "${run_packages[@]}" ;;
    test) printf '%s\n' "${run_packages[@]}" "${test_packages[@]}" ;;
    *) usage ;;
  esac
}

# Prints the packages of group $1 that dpkg does not list as installed.
missing_packages() {
  local package
  while read -r package; do
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' ||
      echo "$package"
  done < <(group_packages "$1")
}

(($# >= 1)) || usage
case $1 in
  -h | --help)
    sed -n '2,/^set -euo/{/^#/s/^# \{0,1\}//p}' "$0"
    exit 0
    ;;
  list)
    (($# == 2)) || usage
    group_packages "$2"
    exit 0
    ;;
  run | test) (($# == 1)) || usage ;;
  *) usage ;;
esac
group=$1

if ! command -v dpkg-query >/dev/null; then
  echo "$0: dpkg-query not found: the package list is Debian's (Debian 12)" >&2
  exit 1
fi

mapfile -t missing < <(missing_packages "$group")
if ((${#missing[@]} == 0)); then
  echo "$0: the Debian packages of '$group' are installed" >&2
  exit 0
fi

# Whether root has a password that su could ask for: "yes", "no" (its
# entry in /etc/shadow is locked: "*" or "!"), or "unknown" where this user
# may not read that entry, as a user normally may not. The file itself is
# asked (-s files): systemd's name service makes up a locked root entry for
# whoever cannot read it.
root_password() {
  local entry field
  entry=$(getent -s files shadow root 2>/dev/null) || true
  if [[ $entry != root:* ]]; then
    echo unknown
    return
  fi
  field=${entry#root:}
  field=${field%%:*}
  case $field in
    '*'* | '!'*) echo no ;;
    *) echo yes ;;
  esac
}

if [[ $(id -u) != 0 ]]; then
  install="apt-get install -y --no-install-recommends ${missing[*]}"
  needs="$0: '$group' needs these Debian packages"
  if command -v sudo >/dev/null; then
    echo "$needs; install them with:" >&2
    echo "sudo $install"
  else
    case $(root_password) in
      no)
        echo "$needs; root has no password here, so su cannot be used: install them as root with:" >&2
        echo "apt-get update && $install"
        ;;
      yes)
        echo "$needs; install them with:" >&2
        echo "su -c 'apt-get update && $install'"
        ;;
      *)
        echo "$needs; install them with the line below, which asks for root's password;" \
          "where root has none (a debootstrap root, a container), run the command in its quotes as root:" >&2
        echo "su -c 'apt-get update && $install'"
        ;;
    esac
  fi
  exit 1
fi

echo "$0: installing for '$group': ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
