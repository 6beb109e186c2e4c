#!/usr/bin/env bash
# The layer check passes on the tree, and fails on a scratch copy with an
# include that runs upward, one between sibling layers, a host header
# outside the host's own folders, the DOS runtime's session parts outside
# the DOS runtime, or an end of the process below the driver.
set -euo pipefail
check=$1
src=$2
"$check" "$src" >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fails_with() {  # file line
  rm -rf "$scratch/src"
  cp -R "$src" "$scratch/src"
  printf '%s\n' "$2" >> "$scratch/src/$1"
  if "$check" "$scratch/src" >/dev/null 2>&1; then
    echo "not caught: $2 in $1" >&2
    exit 1
  fi
}
fails_with lists/name_list.cc '#include "driver/program.h"'
fails_with dos/console.cc '#include "config/settings.h"'
fails_with host/host.h '#include "dos/io_result.h"'
fails_with host/memory/memory_host.cc '#include "dos/session.h"'
fails_with config/settings.cc '#include "lists/name_list.h"'
fails_with text/short_string.h '#include "host/host.h"'
fails_with bulletin/bulletin_run.cc '#include <unistd.h>'
fails_with view/screen.cc '#include "dos/console.h"'
fails_with view/view_main.cc '#include "bulletin/bulletin_file.h"'
fails_with dos/console.cc 'void End() { SessionHost().EndProcess(255); }'
fails_with bulletin/bulletin_file.cc 'void End(Host& host) { host.EndBySignal(15); }'
fails_with userfile/birthday_scan.cc 'void End() { std::exit(1); }'
fails_with config/settings.cc 'void End() { _exit(1); }'
fails_with config/settings.cc '#include "dos/session_part.h"'
fails_with view/view_main.cc '#include "dos/session_part.h"'
echo "upward includes are caught"
