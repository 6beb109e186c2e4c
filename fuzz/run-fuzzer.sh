#!/usr/bin/env bash
# Runs one fuzzer for a bounded time on a scratch copy of its seed corpus:
#   run-fuzzer.sh FUZZER SEED_DIR SCRATCH_DIR SECONDS
# Every seed (the regression cases included) runs first. A crash, a
# sanitizer report or a leak leaves its input in SCRATCH_DIR/artifacts and
# makes the exit code non-zero.
set -euo pipefail
# The fuzzers change their working directory: every path is made absolute.
fuzzer=$(realpath "$1") seeds=$(realpath "$2") scratch=$(realpath -m "$3") seconds=$4

rm -rf "$scratch"
mkdir -p "$scratch/corpus" "$scratch/artifacts"
cp "$seeds"/* "$scratch/corpus/"
"$fuzzer" "$scratch/corpus" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -max_len=16384 -print_final_stats=1 -artifact_prefix="$scratch/artifacts/" </dev/null
