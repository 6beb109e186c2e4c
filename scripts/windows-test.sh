#!/usr/bin/env bash
# The Windows build and its tests under wine, as the last part of
# scripts/test-all.sh:
#
#   1. the windows-test workflow: the MinGW-w64 cross build (UBSan in trap
#      mode, warnings as errors) and its unit tests and Windows-host tests,
#      each test program run under wine (scripts/wine-run.sh);
#   2. the end-to-end tests of the Linux test build (build/test) driving the
#      Windows programs: the same boards, consoles and exit codes as for the
#      Linux programs, the Windows-only cases, and the comparison of the two
#      builds' programs on the same boards.
#
# Skipped, with a note, where x86_64-w64-mingw32-g++-posix or wine is
# missing. Wine runs in a fresh prefix of its own (removed at the end) with
# one server for the whole run, opens no window and prints no debug output;
# every program it runs is bounded in time. A start that wine could not
# make is tried again (scripts/wine-run.sh); the notes of those are shown
# at the end.
#
#   scripts/windows-test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

# Builds and test runs use every core of the machine unless the caller's
# environment says how many.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

for tool in x86_64-w64-mingw32-g++-posix wine wineserver wineboot; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0: $tool is not installed: the Windows build and its tests are skipped" >&2
    exit 0
  fi
done

started=$(date +%s)
work=$(mktemp -d "${TMPDIR:-/tmp}/candles-wine.XXXXXX")
export WINEPREFIX=$work/prefix
mkdir "$WINEPREFIX"
export WINEDEBUG=-all DISPLAY= WINEDLLOVERRIDES="mscoree,mshtml="
# Wine spells a non-ASCII Windows name on the Linux disk in the locale's
# character set: UTF-8, whatever the caller's locale.
export LC_ALL=C.UTF-8
# The runner's notes of starts that wine could not make (and made again).
export CANDLES_WINE_NOTES=$work/wine-notes.txt
# Wine's fonts (fontconfig) keep their caches here, not in the system's
# /var/cache/fontconfig, which a test's run would otherwise rewrite (and
# fail to, under a file-size limit) whenever another program left it stale.
mkdir "$work/fontconfig"
cat >"$work/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <cachedir>$work/fontconfig</cachedir>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
</fontconfig>
EOF
export FONTCONFIG_FILE=$work/fonts.conf

# Ends the server. Debian's wine keeps the server's socket in a directory
# of its own in TMPDIR (wine-XXXXXX), named in the prefix's file
# "wineserver"; the server leaves it behind.
stop_server() {
  local server_dir
  server_dir=$(cat "$WINEPREFIX/wineserver" 2>/dev/null) || server_dir=
  wineserver -k 2>/dev/null || true
  if [[ $server_dir =~ ^wine-[A-Za-z0-9]{6}$ ]]; then
    rm -rf "${TMPDIR:-/tmp}/$server_dir"
  fi
}
cleanup() {
  if [[ -s $CANDLES_WINE_NOTES ]]; then
    echo "Starts that wine could not make ($(wc -l <"$CANDLES_WINE_NOTES")):"
    cat "$CANDLES_WINE_NOTES"
  fi
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT

# One server for every run (a server of its own for each would cost seconds
# a test), then the prefix, made once and frozen: with the tests' dates
# (libfaketime is preloaded into wine) wine would otherwise take the prefix
# for stale and update it on every run.
# A process of the boot that wine could not make (its report in the log)
# makes the prefix again, at most three times in all.
# The prefix is made with "wineboot -u": the first process of a new prefix
# starts the session's own init already, and "wineboot -i" would start a
# second one, with a second service manager, under which no service that is
# started on demand (RpcSs) ever starts. The desktop's explorer.exe, which a
# console's first key starts, then waits 10 s for RpcSs again and again,
# and programs that need the desktop meanwhile wait for it.
wineserver -p
boot_log=$WINEPREFIX.log
for attempt in 1 2 3; do
  if WINEDEBUG=-all,err+virtual timeout 300 wineboot -u >"$boot_log" 2>&1; then
    break
  fi
  cat "$boot_log" >&2
  if ((attempt == 3)) || ! grep -q 'failed to map the shared user data' "$boot_log"; then
    rm -f "$boot_log"
    echo "$0: wineboot could not make the prefix" >&2
    exit 1
  fi
  echo "$0: wine could not start a process of the boot (attempt $attempt of 3); trying again" >&2
  stop_server
  rm -rf "$WINEPREFIX"
  mkdir "$WINEPREFIX"
  wineserver -p
done
rm -f "$boot_log"
echo disable >"$WINEPREFIX/.update-timestamp"

# Both parts run, whatever became of the first.
status=0
cmake --workflow --preset windows-test || status=1

# The Linux build's end-to-end tests, run on the Windows programs.
cmake --preset test >/dev/null
windows=$source_dir/build/windows-test
cmake --build --preset test --target candles_e2e_tests candles_windows_console_tests &&
  CANDLES_PROGRAM_RUNNER=$source_dir/scripts/wine-run.sh \
  CANDLES5_PATH=$windows/candles5.exe \
  CANDLES10_PATH=$windows/candles10.exe \
  CANDLES_WIN32_PIPE_HELPER=$windows/tests/windows/win32-pipe-stdin.exe \
  CANDLES_WIN32_HOLD_HELPER=$windows/tests/windows/win32-hold-file.exe \
  CANDLES_MKUSERS_PATH=$windows/tools/candles-mkusers.exe \
  CANDLES_VIEW_PATH=$windows/src/view/candles-view.exe \
    ctest --test-dir build/test --label-regex '^e2e$' --output-on-failure \
          --no-tests=error ||
  status=1

echo "Windows build and tests: $(($(date +%s) - started)) s"
exit $status
