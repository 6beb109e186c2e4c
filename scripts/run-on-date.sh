#!/usr/bin/env bash
# Runs a command as if it were another day: libfaketime (Debian package
# libfaketime) preloaded, with FAKETIME="@DATE TIME", so that the command's
# clock starts at that moment of local time and runs on from there (files
# keep their own times: NO_FAKE_STAT=1; the monotonic clock stays the
# system's: DONT_FAKE_MONOTONIC=1, as wine measures a timed wait's end on
# it in the wine server too, which libfaketime does not reach, and a
# Windows program's pause would otherwise never end). The programs have no switch or
# variable for the date; this is how the example and the tests give them
# one, and it works for a Windows program under wine too (the wine loader is
# preloaded and GetLocalTime gives the date).
#
#   scripts/run-on-date.sh YYYY-MM-DD [hh:mm:ss] COMMAND [ARGS...]
#
# The time defaults to 08:00:00. The exit status is the command's (128 + the
# signal's number when a signal ended it).
#
# No faketime wrapper is involved. libfaketime itself makes two entries in
# /dev/shm named after the process id (faketime_shm_<pid>,
# sem.faketime_sem_<pid>) and removes them when the process exits normally;
# a command that was killed or replaced itself by exec (a script's
# `#!/usr/bin/env bash` line does) leaves them. So the command runs as a
# child, and once it has ended, its entries are removed unless they were
# there before it started.
set -euo pipefail

usage() {
  echo "usage: $0 YYYY-MM-DD [hh:mm:ss] COMMAND [ARGS...]" >&2
  exit 2
}

(($# >= 2)) || usage
day=$1
shift
[[ $day =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] || usage
time=08:00:00
if [[ $1 =~ ^[0-9]{2}:[0-9]{2}:[0-9]{2}$ ]]; then
  time=$1
  shift
fi
(($# >= 1)) || usage

library=
for candidate in /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 \
                 /usr/lib/*/faketime/libfaketime.so.1; do
  if [[ -r $candidate ]]; then
    library=$candidate
    break
  fi
done
if [[ -z $library ]]; then
  echo "$0: libfaketime.so.1 is not installed (Debian package libfaketime)" >&2
  exit 2
fi

entries=(faketime_shm_ sem.faketime_sem_)
preload=$library${LD_PRELOAD:+:$LD_PRELOAD}
# The child reports its process id and which of its entries are there
# already on descriptor 3, then becomes the command; the command's own
# output goes to the original standard output (4).
trap : INT QUIT
set +e
{ report=$( (
    found=
    for entry in "${entries[@]}"; do
      [[ -e /dev/shm/$entry$BASHPID ]] && found+=" $entry"
    done
    echo "$BASHPID$found" >&3
    exec 3>&- 4>&-
    LD_PRELOAD=$preload FAKETIME="@$day $time" NO_FAKE_STAT=1 DONT_FAKE_MONOTONIC=1 exec "$@"
  ) 3>&1 1>&4); } 4>&1
status=$?
set -e
read -r pid found <<<"$report"
for entry in "${entries[@]}"; do
  [[ -n $pid && " $found " != *" $entry "* ]] && rm -f "/dev/shm/$entry$pid"
done
exit "$status"
