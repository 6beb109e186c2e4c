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
#
# Now and then (5 times in 24,000 starts here) wine cannot make a process:
# before any code of the program runs, it cannot map the process's shared
# user data, reports
#
#   err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018
#
# on standard error and exits with 1. Such a start, and only such a start,
# is tried again, at most three times in all; the program's own failures
# are never retried. Wine is asked for these reports (err+virtual), and
# they are kept out of the program's standard error: each is noted, with
# what was done about it, in the file CANDLES_WINE_NOTES names (standard
# error when it is unset). Standard error therefore reaches the caller when
# the program has ended; standard input and output are the program's own.
# It is kept in a file that is removed at once, not in a pipe: a process
# that wine starts for the program and that outlives it (the desktop's
# explorer.exe, which a console's first key starts) keeps the program's
# standard error open, and a pipe would end only with that process.
set -u
export WINEDEBUG=${WINEDEBUG:--all},err+virtual
export DISPLAY=
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
attempts=3
start_failure='^err:virtual:[A-Za-z_]+ wine: failed to map the shared user data: [0-9a-f]{8}$'

note() {
  if [[ -n ${CANDLES_WINE_NOTES:-} ]]; then
    printf '%s\n' "$*" >>"$CANDLES_WINE_NOTES"
  else
    printf '%s\n' "$*" >&2
  fi
}

for ((attempt = 1; ; attempt++)); do
  # Standard error is taken in; the program keeps the terminal's foreground
  # process group (and the caller's), so that keys, Ctrl-C and a kill of the
  # group reach it. Ctrl-C is the program's to act on: the shell waits for
  # its end (a trap, unlike an ignored signal, is not passed on to it).
  trap : INT QUIT
  if ! captured=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX"); then
    echo "$0: no file for the standard error of $1" >&2
    exit 125
  fi
  exec {to_file}>"$captured" {from_file}<"$captured"
  rm -f "$captured"
  timeout --foreground --kill-after=10 "${CANDLES_WINE_TIMEOUT:-120}" "$wine" "$@" \
    2>&"$to_file" {to_file}>&- {from_file}<&-
  status=$?
  # The '.' keeps trailing line ends.
  errors=$(cat <&"$from_file"; printf .)
  exec {to_file}>&- {from_file}<&-
  errors=${errors%.}

  # Wine's reports of starts it could not make, and the program's own bytes.
  reports=()
  program_errors=
  rest=$errors
  while [[ -n $rest ]]; do
    line=${rest%%$'\n'*}
    if [[ $line == "$rest" ]]; then
      rest=
      end=
    else
      rest=${rest#*$'\n'}
      end=$'\n'
    fi
    if [[ $line =~ $start_failure ]]; then
      reports+=("$line")
    else
      program_errors+=$line$end
    fi
  done

  # Nothing but wine's report and its exit code: the program never ran.
  if ((status == 1 && ${#reports[@]} > 0)) && [[ -z $program_errors ]]; then
    if ((attempt < attempts)); then
      note "wine-run.sh: wine could not start $1 (attempt $attempt of $attempts): ${reports[0]}; trying again"
      continue
    fi
    note "wine-run.sh: wine could not start $1 (attempt $attempt of $attempts): ${reports[0]}; giving up"
    printf '%s\n' "${reports[@]}" >&2
    exit "$status"
  fi
  for report in "${reports[@]}"; do
    note "wine-run.sh: wine could not start a process during the run of $1 (exit code $status): $report"
  done
  printf '%s' "$program_errors" >&2
  exit "$status"
done
