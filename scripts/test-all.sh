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
# counts against them, and nothing the run made can outlive it; in a chroot
# too, unless the file system under it is shared with the machine's mount
# namespace (the run says so). Elsewhere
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
self=$source_dir/scripts/$(basename "$0")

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

# --- A mount namespace of its own ---------------------------------------------------

# The mounts this process sees with no parent among them: "/", or in a
# chroot each mount under its root (the root's own file system is none of
# them). Mount points are as /proc/self/mountinfo writes them (a blank as
# \040), decoded.
top_mounts() {
  local point
  awk 'NR == FNR { id[$1] = 1; next } !($2 in id) { print $5 }' \
    /proc/self/mountinfo /proc/self/mountinfo |
    while read -r point; do printf '%b\n' "$point"; done
}

# True when the mount at $1 (the topmost one there) is shared with another
# mount namespace: a mount made on it would show there too.
shared_mount() {
  awk -v point="$1" '$5 == point {
      shared = 0
      for (i = 7; i <= NF && $i != "-"; i++) if ($i ~ /^shared:/) shared = 1
    }
    END { exit !shared }' /proc/self/mountinfo
}

# In a mount namespace made with its mounts unchanged (unshare --mount
# --propagation unchanged): makes them private to it and mounts an empty
# tmpfs on /dev/shm and on /tmp, seen by this namespace alone. Where / is a
# mount point, `mount --make-rprivate /` does the first. In a chroot it is
# not: each mount under the root is made private, and the root's own file
# system, which holds /tmp, cannot be named. Where that one is shared with
# the machine's namespace, the new tmpfs on /tmp shows up there too: it is
# taken away again at once and this fails, saying so.
private_tmp_and_shm() {
  local top
  if ! mount --make-rprivate / 2>/dev/null; then
    while read -r top; do
      mount --make-rprivate "$top" || return 1
    done < <(top_mounts)
  fi
  mount -t tmpfs -o mode=1777 candles-shm /dev/shm || return 1
  if ! mount -t tmpfs -o mode=1777 candles-tmp /tmp; then
    umount /dev/shm
    return 1
  fi
  if shared_mount /tmp || shared_mount /dev/shm; then
    umount /tmp
    umount /dev/shm
    echo "/ is not a mount point here and the file system under it is shared with" \
      "the machine's mount namespace; a chroot's folder bind-mounted onto itself and made" \
      "private (mount --bind DIR DIR && mount --make-private DIR) before chroot would do" >&2
    return 1
  fi
}

# --- The run ---------------------------------------------------------------------

if [[ ${1:-} == --probe-private-namespace ]]; then
  # In a namespace that ends with this process: can the run have its own?
  private_tmp_and_shm
  exit
elif [[ ${1:-} == --in-private-namespace ]]; then
  # A fresh /dev/shm and /tmp, seen by this run alone.
  private_tmp_and_shm || exit 1
  export TMPDIR=/tmp
  mode=private
else
  scripts/setup.sh test || exit 1
  # /tmp can be private only when neither the tree nor its builds are there.
  tree_in_tmp=false
  for dir in "$source_dir" "$(readlink -f "$source_dir/build" 2>/dev/null || true)"; do
    [[ $dir == /tmp || $dir == /tmp/* || $dir == /dev/shm/* ]] && tree_in_tmp=true
  done
  # Tried in a namespace of its own that ends at once.
  why=
  if [[ $(id -u) != 0 ]]; then
    why="not root"
  elif [[ $tree_in_tmp == true ]]; then
    why="the tree or its build is under /tmp"
  elif why=$(unshare --mount --propagation unchanged "$self" --probe-private-namespace 2>&1 >/dev/null); then
    exec unshare --mount --propagation unchanged "$self" --in-private-namespace
  fi
  TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/candles-test-all.XXXXXX") || exit 1
  export TMPDIR
  trap 'rm -rf "$TMPDIR"' EXIT
  shm_before=$(entries /dev/shm)
  mode=shared
  echo "No mount namespace of its own here${why:+ (${why//$'\n'/; })}: TMPDIR=$TMPDIR, the machine's /dev/shm."
fi

run_steps
summary
