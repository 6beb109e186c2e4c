#!/usr/bin/env bash
# Runs a Windows program under wine, bounded in time: the emulator of the
# Windows build's tests and the runner of the end-to-end tests when they
# drive the Windows programs.
#
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
#
# The wine prefix is $WINEPREFIX (scripts/windows-test.sh makes a fresh one
# for its run). CANDLES_WINE_TIMEOUT (seconds, default 120) bounds the run:
# a program still running then is killed and the run fails with 124. Wine
# opens no window (DISPLAY is emptied) and writes no debug messages unless
# WINEDEBUG asks for them.
set -u
export WINEDEBUG=${WINEDEBUG:--all}
export DISPLAY=
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
exec timeout --kill-after=10 "${CANDLES_WINE_TIMEOUT:-120}" "$wine" "$@"
