#!/bin/sh
# The end-to-end tests that run a program as the board's own user, with the
# programs in a folder that only root may enter (a checkout under /root):
# they must run and pass, not skip because that user cannot reach the
# program.
#
#   closed-build-test.sh E2E_TESTS CANDLES5 CANDLES10
#
# Exit code 77 (skipped) where they cannot run at all: not root, or no
# setpriv.
set -eu
e2e_tests=$1
[ "$(id -u)" = 0 ] || { echo "not root: no other user to run as"; exit 77; }
[ -x /usr/bin/setpriv ] || { echo "setpriv is not installed"; exit 77; }

closed=$(mktemp -d "${TMPDIR:-/tmp}/candles-closed.XXXXXX")
trap 'rm -rf "$closed"' EXIT
chmod 0700 "$closed"
mkdir "$closed/build"
cp "$2" "$3" "$closed/build/"

status=0
output=$(CANDLES5_PATH="$closed/build/${2##*/}" CANDLES10_PATH="$closed/build/${3##*/}" \
  "$e2e_tests" --gtest_filter='BoardUserTest.*' 2>&1) || status=$?
printf '%s\n' "$output"
[ "$status" = 0 ] || exit 1
case $output in
  *"[  SKIPPED ]"*) echo "a test skipped with the programs in $closed/build"; exit 1 ;;
esac
case $output in
  *"[       OK ] BoardUserTest."*) ;;
  *) echo "no test of the board's user ran"; exit 1 ;;
esac
