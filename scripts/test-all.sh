#!/usr/bin/env bash
# Installs the Debian packages the tests need (scripts/setup.sh test), then
# builds and runs every test of the project: the sanitizer build with the
# unit, end-to-end and terminal tests; the bounded fuzz runs (clang); and
# whole runs of programs built without sanitizers under valgrind's memcheck.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh test

cmake --workflow --preset test
for preset in fuzz valgrind; do
  if [[ -f CMakePresets.json ]] && grep -q "\"name\": \"$preset\"" CMakePresets.json; then
    cmake --workflow --preset "$preset"
  fi
done
