#!/usr/bin/env bash
# Fails when a file under src/ includes a header of a layer above its own,
# or of a sibling layer, when a file outside src/host/posix, src/host/win32
# and src/view/win32 (the preview's own console output on Windows) includes
# a system header of POSIX or Windows, or when a
# file outside src/dos includes the DOS runtime's session parts (the run's
# host and the runtime's state are reached through the DOS runtime only), or
# when a file below the driver ends the process (the host's EndProcess or
# EndBySignal, exit): a run comes back to the driver however it ends.
#
#   text < host < dos < config, lists < userfile < bulletin < driver
#
# view (the preview) stands apart: its library may use text only; its
# program (view/view_main.cc) also the host, the DOS runtime and the
# configuration, to find a bulletin as a run finds it.
#
#   scripts/check-layers.sh [SRC_DIR]     (default: src beside this script)
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}
cd "$src"

rank() {
  case $1 in
    text) echo 0 ;;
    host) echo 1 ;;
    dos) echo 2 ;;
    config|lists) echo 3 ;;
    userfile) echo 4 ;;
    bulletin) echo 5 ;;
    driver) echo 6 ;;
    view) echo 9 ;;
    *) echo -1 ;;
  esac
}

allowed() {  # from-layer to-layer file
  local from=$1 to=$2 file=$3
  [[ $from == "$to" ]] && return 0
  if [[ $from == view ]]; then
    [[ $to == text ]] && return 0
    [[ $file == view/view_main.cc && ($to == host || $to == dos || $to == config) ]]
    return
  fi
  [[ $to == view ]] && return 1
  local a b
  a=$(rank "$from")
  b=$(rank "$to")
  ((b < a))
}

system_header='^#include <(unistd|fcntl|poll|signal|termios|dirent|pwd|grp|windows|winbase|io|direct|conio)\.h>|^#include <sys/'
process_end='(\.|->)(EndProcess|EndBySignal)\(|(std::|[^_[:alnum:]])(_?exit|quick_exit)\('
problems=0
while IFS= read -r file; do
  layer=${file%%/*}
  while IFS= read -r include; do
    target=${include#*\"}
    target=${target%%/*}
    [[ $target == "$include" ]] && continue
    if ! allowed "$layer" "$target" "$file"; then
      echo "$file: includes ${include#*#include } (layer $layer may not use $target)"
      problems=$((problems + 1))
    elif [[ $include == *'"dos/session_part.h"'* && $layer != dos ]]; then
      echo "$file: includes dos/session_part.h, the DOS runtime's own"
      problems=$((problems + 1))
    fi
  done < <(grep -E '^#include "[a-z_]+/' "$file" || true)
  case $file in
    host/*|driver/*|view/*) ;;
    *)
      if grep -qE "$process_end" "$file"; then
        echo "$file: ends the process below the driver"
        problems=$((problems + 1))
      fi
      ;;
  esac
  case $file in
    host/posix/*|host/win32/*|view/win32/*) ;;
    *)
      if grep -qE "$system_header" "$file"; then
        echo "$file: includes a system header outside host/posix, host/win32 and view/win32"
        problems=$((problems + 1))
      fi
      ;;
  esac
done < <(find . -name '*.h' -o -name '*.cc' | sed 's|^\./||' | sort)

if ((problems > 0)); then
  echo "$problems include(s) against the layers" >&2
  exit 1
fi
echo "layers ok"
