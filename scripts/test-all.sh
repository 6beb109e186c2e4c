#!/usr/bin/env bash
# Builds and runs every test of the project: the sanitizer build with the
# unit, end-to-end and terminal tests; the bounded fuzz runs (clang); and
# whole runs of programs built without sanitizers under valgrind's memcheck.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --workflow --preset test
for preset in fuzz valgrind; do
  if [[ -f CMakePresets.json ]] && grep -q "\"name\": \"$preset\"" CMakePresets.json; then
    cmake --workflow --preset "$preset"
  fi
done
