#!/usr/bin/env bash
# Installs the Debian packages the tests need (scripts/setup.sh test), then
# builds and runs every test of the project, one step after the other: the
# sanitizer build with the unit, end-to-end and terminal tests; a quick run of
# the benchmark; the Windows build and its tests under wine; the bounded fuzz
# runs (clang); whole runs of programs built without sanitizers under
# valgrind's memcheck; and last, the check that the run left /dev/shm and the
# temporary folder as it found them.
#
# Every step runs, whatever became of the ones before; the run ends with a
# table of the steps (passed or failed, time taken) and exits with 1 when any
# step failed.
#
# As root, where the system allows it, the steps run in a mount namespace of
# their own with an empty tmpfs on /dev/shm and on /tmp (TMPDIR=/tmp): what
# other programs on the machine make there neither disturbs the tests nor
# counts against them, and nothing the run made can outlive it. Elsewhere
# they run with a temporary folder of their own (TMPDIR) and the machine's
# /dev/shm; the check then holds the temporary folder to being empty and
# lists what appeared in /dev/shm meanwhile without judging it, since any
# program on the machine may have made it.
#
# Builds and tests run as many jobs at once as the machine has cores, or as
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL say where they are set.
set -uo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# --- The steps -----------------------------------------------------------------
# One line each: step NAME COMMAND [ARGS...]
run_steps() {
  step "Sanitizer build: unit, end-to-end, terminal tests" cmake --workflow --preset test
  # Once, quickly, on the test build's programs: it shows that the benchmark
  # works; its times are not looked at.
  step "Benchmark, quick mode" bench/bulletin_bench.py --quick --programs build/test
  # Where MinGW-w64 and wine are installed (the script says so and does
  # nothing where they are not).
  step "Windows build and its tests under wine" scripts/windows-test.sh
  step "Bounded fuzz runs" cmake --workflow --preset fuzz
  step "Valgrind runs" cmake --workflow --preset valgrind
  step "Nothing left in /dev/shm or the temporary folder" check_left_behind
}

step_names=()
step_results=()
step_seconds=()

step() {
  local name=$1
  shift
  echo
  echo "=== $name"
  local started=$SECONDS
  local result=passed
  "$@" || result=failed
  step_names+=("$name")
  step_results+=("$result")
  step_seconds+=($((SECONDS - started)))
  echo "=== $name: $result"
}

summary() {
  local failed=0 i width=4
  for i in "${!step_names[@]}"; do
    ((${#step_names[i]} > width)) && width=${#step_names[i]}
  done
  echo
  printf '%-*s  %-6s  %8s\n' "$width" "Step" "Result" "Time"
  for i in "${!step_names[@]}"; do
    printf '%-*s  %-6s  %5d:%02d\n' "$width" "${step_names[i]}" "${step_results[i]}" \
      $((step_seconds[i] / 60)) $((step_seconds[i] % 60))
    [[ ${step_results[i]} == passed ]] || failed=$((failed + 1))
  done
  printf '%-*s  %-6s  %5d:%02d\n' "$width" "All steps" \
    "$( ((failed == 0)) && echo passed || echo failed)" $((SECONDS / 60)) $((SECONDS % 60))
  ((failed == 0))
}

# --- What the run leaves behind ---------------------------------------------------

# The entries of a directory, one a line, sorted.
entries() {
  find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' 2>/dev/null | LC_ALL=C sort
}

check_left_behind() {
  local left
  if [[ $mode == private ]]; then
    left=$( {
      entries /dev/shm | sed 's|^|/dev/shm/|'
      entries /tmp | sed 's|^|/tmp/|'
    } )
  else
    left=$(entries "$TMPDIR" | sed "s|^|$TMPDIR/|")
    local appeared
    appeared=$(LC_ALL=C comm -13 <(printf '%s\n' "$shm_before") <(entries /dev/shm))
    if [[ -n $appeared ]]; then
      echo "Appeared in /dev/shm during the run (not judged: other programs may have made them):"
      printf '  %s\n' $appeared
    fi
  fi
  if [[ -n $left ]]; then
    echo "Left behind:"
    printf '%s\n' "$left" | sed 's/^/  /'
    return 1
  fi
  echo "Nothing left behind ($mode mode)."
}

# --- The run ---------------------------------------------------------------------

if [[ ${1:-} == --in-private-namespace ]]; then
  # A fresh /dev/shm and /tmp, seen by this run alone.
  mount -t tmpfs -o mode=1777 candles-shm /dev/shm &&
    mount -t tmpfs -o mode=1777 candles-tmp /tmp || exit 1
  export TMPDIR=/tmp
  mode=private
else
  scripts/setup.sh test || exit 1
  # /tmp can be private only when neither the tree nor its builds are there.
  tree_in_tmp=false
  for dir in "$source_dir" "$(readlink -f "$source_dir/build" 2>/dev/null || true)"; do
    [[ $dir == /tmp || $dir == /tmp/* || $dir == /dev/shm/* ]] && tree_in_tmp=true
  done
  # Tried in a namespace of its own that ends at once: a mount in one.
  if [[ $(id -u) == 0 && $tree_in_tmp == false ]] &&
     unshare --mount --propagation private mount -t tmpfs candles-probe /dev/shm 2>/dev/null; then
    exec unshare --mount --propagation private "$0" --in-private-namespace
  fi
  TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/candles-test-all.XXXXXX") || exit 1
  export TMPDIR
  trap 'rm -rf "$TMPDIR"' EXIT
  shm_before=$(entries /dev/shm)
  mode=shared
  echo "No mount namespace of its own here: TMPDIR=$TMPDIR, the machine's /dev/shm."
fi

run_steps
summary
