#!/bin/bash
# scripts/test-all.sh's own mount namespace in a chroot, whose / is no
# mount point: the probe the script runs (--probe-private-namespace, in a
# namespace made with its mounts unchanged) must succeed where the file
# system under the chroot is private, and fail with its reason where it is
# shared with the namespace outside, which must then hold no mount the probe
# made. A chroot whose folder is a mount of its own works either way.
#
#   private_namespace_test.sh SOURCE_DIR
#
# Everything happens in a mount namespace of this test's own, which plays
# the machine's; exit code 77 (skipped) where that cannot be made.
set -uo pipefail
source_dir=$(cd "$1" && pwd)

if [[ ${2:-} != --inside ]]; then
  [[ $(id -u) == 0 ]] || { echo "not root: no mount namespace"; exit 77; }
  work=$(mktemp -d "${TMPDIR:-/tmp}/candles-ns-test.XXXXXX") || exit 1
  unshare --mount --propagation private true 2>/dev/null ||
    { rmdir "$work"; echo "no mount namespace here"; exit 77; }
  unshare --mount --propagation private "$0" "$source_dir" --inside "$work"
  status=$?
  rm -rf "$work"
  exit $status
fi
work=$3

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The mounts of this namespace under the chroot's /tmp and /dev/shm.
mounts_at() {
  awk -v root="$1" '$5 == root "/tmp" || index($5, root "/tmp/") == 1 ||
                    $5 ~ "^" root "/dev/shm" { print $5 }' /proc/self/mountinfo | sort
}

# A chroot at $work/$1 on a tmpfs of its own, shared or private ($2), its
# folder a mount point when $3 is "bound": /usr, /etc, /proc and /dev from the
# machine, the scripts from the source tree.
make_chroot() {
  local base=$work/$1 root=$work/$1/root
  mkdir -p "$base"
  mount -t tmpfs candles-test "$base" && mount "--make-$2" "$base" || return 1
  mkdir -p "$root"/{usr,etc,proc,dev,tmp,src/scripts}
  if [[ $3 == bound ]]; then
    mount --bind "$root" "$root" && mount --make-private "$root" || return 1
  fi
  ln -s usr/bin "$root/bin"
  ln -s usr/lib "$root/lib"
  ln -s usr/sbin "$root/sbin"
  [[ -d /usr/lib64 ]] && ln -s usr/lib64 "$root/lib64"
  chmod 1777 "$root/tmp"
  mount --rbind /usr "$root/usr" && mount --make-rslave "$root/usr" &&
    mount --rbind /etc "$root/etc" && mount --make-rslave "$root/etc" &&
    mount -t proc proc "$root/proc" &&
    mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev" &&
    mount --bind "$source_dir/scripts" "$root/src/scripts" || return 1
}

# (name, propagation of the file system under the chroot, bound or not,
# the probe's exit status: 0 or "failed")
cases=(
  "private-fs private loose 0"
  "shared-fs shared loose failed"
  "shared-fs-bound-root shared bound 0"
  "private-fs-bound-root private bound 0"
)
for case in "${cases[@]}"; do
  read -r name propagation bound expected <<<"$case"
  root=$work/$name/root
  if ! make_chroot "$name" "$propagation" "$bound"; then
    fail "$name: the chroot could not be made"
    continue
  fi
  before=$(mounts_at "$root")
  errors=$(chroot "$root" unshare --mount --propagation unchanged \
    /src/scripts/test-all.sh --probe-private-namespace 2>&1 >/dev/null)
  status=$?
  after=$(mounts_at "$root")
  if [[ $expected == 0 ]]; then
    [[ $status == 0 ]] || fail "$name: the probe failed ($status): $errors"
  else
    [[ $status != 0 ]] || fail "$name: the probe succeeded"
    [[ $errors == *"/ is not a mount point here"* ]] || fail "$name: no reason given: $errors"
  fi
  [[ $before == "$after" ]] ||
    fail "$name: the probe left mounts outside its namespace: ${after//$'\n'/, }"
done

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "All ${#cases[@]} cases passed."
