#!/usr/bin/env bash
# Installs the Debian packages the tests need (scripts/setup.sh test), then
# builds and runs every test of the project: the sanitizer build with the
# unit, end-to-end and terminal tests; the Windows build and its tests under
# wine; the bounded fuzz runs (clang); and whole runs of programs built
# without sanitizers under valgrind's memcheck.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh test

cmake --workflow --preset test
# The Windows build and its tests under wine, where MinGW-w64 and wine are
# installed (the script says so and does nothing where they are not).
scripts/windows-test.sh
for preset in fuzz valgrind; do
  if [[ -f CMakePresets.json ]] && grep -q "\"name\": \"$preset\"" CMakePresets.json; then
    cmake --workflow --preset "$preset"
  fi
done
