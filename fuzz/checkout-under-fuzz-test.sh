#!/usr/bin/env bash
# The fuzzers' coverage feedback does not depend on where the checkout lies:
#   checkout-under-fuzz-test.sh SOURCE_DIR WORK_DIR [RUNS]
# Copies the source tree (without its build trees and its history) to
# WORK_DIR/fuzz/candles, a checkout under a folder named fuzz, builds
# parse_int_fuzzer there as the fuzz preset does, and runs it from an empty
# corpus for RUNS inputs (20000 by default) with a fixed seed. The corpus
# must grow: a fuzzer whose coverage feedback leaves out every file of the
# program finds no input of interest and stops at once.
#
# The copy's build runs CMAKE_BUILD_PARALLEL_LEVEL jobs at once, or as many
# as the machine has cores. WORK_DIR is made afresh and removed on success.
set -euo pipefail
source_dir=$(realpath "$1") work=$(realpath -m "$2") runs=${3:-20000}
copy=$work/fuzz/candles

rm -rf "$work"
mkdir -p "$copy" "$work/corpus"
exclude=(--exclude=./build --exclude=./.git)
# A work folder inside the source tree is not copied into itself.
[[ $work == "$source_dir"/* ]] && exclude+=(--exclude="./${work#"$source_dir"/}")
tar -C "$source_dir" "${exclude[@]}" -cf - . | tar -C "$copy" -xf -

if ! (cd "$copy" && cmake --preset fuzz -DBUILD_TESTING=OFF) >"$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  exit 1
fi
if ! cmake --build "$copy/build/fuzz" --target parse_int_fuzzer \
     --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  exit 1
fi

status=0
"$copy/build/fuzz/fuzz/parse_int_fuzzer" "$work/corpus" -runs="$runs" -seed=1 -max_len=64 \
  -artifact_prefix="$work/" </dev/null >"$work/fuzz.log" 2>&1 || status=$?
inputs=$(find "$work/corpus" -type f | wc -l)
if ((status != 0 || inputs < 10)); then
  cat "$work/fuzz.log"
  echo "$0: the fuzzer built in $copy ended with $status and kept $inputs inputs" >&2
  exit 1
fi
grep -E '^#[0-9]+[[:space:]]+DONE' "$work/fuzz.log" || true
echo "The fuzzer built under a folder named fuzz kept $inputs inputs."
rm -rf "$work"
