#!/usr/bin/env bash
# Installs the Debian packages it needs (scripts/setup.sh run), builds the
# release programs and runs one of them on a scratch copy of the example
# board, then shows the bulletin it wrote. The committed tree is left as it is.
#
#   scripts/run-example.sh                  candles5 on example/, today
#   scripts/run-example.sh 10               candles10 on example/board10/
#   scripts/run-example.sh 5 2024-02-29     as if it were that day, at 08:00
#                                           (scripts/run-on-date.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

# The build uses every core of the machine unless the caller's environment
# says how many.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

edition=${1:-5}
day=${2:-}
case $edition in
  5) board=. ;;
  10) board=board10 ;;
  *) echo "usage: $0 [5|10] [YYYY-MM-DD]" >&2; exit 2 ;;
esac

scripts/setup.sh run
cmake --workflow --preset release
build=$source_dir/build/release

scratch=$(mktemp -d "${TMPDIR:-/tmp}/candles-example.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -R example/. "$scratch/"
cd "$scratch/$board"

run=("$build/candles$edition" candles.cfg)
if [[ -n $day ]]; then
  run=("$source_dir/scripts/run-on-date.sh" "$day" "${run[@]}")
fi

echo
echo "=== candles$edition in example/${board#.}"
"${run[@]}"
echo
echo "=== BDAY.TXT"
if [[ -x $build/src/view/candles-view ]]; then
  "$build/src/view/candles-view" BDAY.TXT
else
  # Code page 437 to the terminal's UTF-8, CR LF to LF; colour codes stay.
  iconv -f CP437 -t UTF-8 BDAY.TXT | tr -d '\r'
fi
