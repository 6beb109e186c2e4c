#!/usr/bin/env bash
# Builds and runs every test of the project: the sanitizer build with the
# unit and end-to-end tests, then the bounded fuzz runs (clang).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --workflow --preset test
if [[ -f CMakePresets.json ]] && grep -q '"name": "fuzz"' CMakePresets.json; then
  cmake --workflow --preset fuzz
fi
