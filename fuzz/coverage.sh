#!/usr/bin/env bash
# Line and branch coverage of src/ by the fuzz corpora:
#   fuzz/coverage.sh [BUILD_DIR [CORPUS_ROOT]]
# Builds the fuzz targets once more with clang's source-based coverage in
# BUILD_DIR (build/coverage by default), runs each target once over every
# input of CORPUS_ROOT/<target>/ (fuzz/corpus by default), merges the
# profiles and prints llvm-cov's report for the files under src/. The
# source-based coverage counts every line of src/, whatever
# coverage-ignorelist.txt.in leaves out of the fuzzers' own feedback.
set -euo pipefail
source_dir=$(realpath "$(dirname "$0")/..")
build=$(realpath -m "${1:-$source_dir/build/coverage}")
corpora=$(realpath "${2:-$source_dir/fuzz/corpus}")
profdata=${LLVM_PROFDATA:-llvm-profdata-14}
cov=${LLVM_COV:-llvm-cov-14}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCANDLES_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build "$build" --parallel "$jobs" --target candles_fuzzers >/dev/null

rm -rf "$build/profiles"
mkdir -p "$build/profiles"
objects=()
for corpus in "$corpora"/*/; do
  target=$(basename "$corpus")
  binary="$build/fuzz/$target"
  [[ -x $binary ]] || continue
  if ! LLVM_PROFILE_FILE="$build/profiles/$target.profraw" "$binary" -runs=0 "$corpus" >/dev/null 2>&1; then
    # An input that fails a check ends the pass before the profile is
    # written: then each input runs in a process of its own.
    rm -f "$build/profiles/$target.profraw"
    for input in "$corpus"*; do
      LLVM_PROFILE_FILE="$build/profiles/$target-%p.profraw" "$binary" "$input" >/dev/null 2>&1 || true
    done
  fi
  objects+=(-object "$binary")
done
"$profdata" merge -sparse "$build"/profiles/*.profraw -o "$build/profiles/merged.profdata"
"$cov" report "${objects[@]:1}" -instr-profile="$build/profiles/merged.profdata" "$source_dir/src"
