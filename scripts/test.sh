#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite inside a
# private X11 desktop (scripts/test-env.sh). Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --with-tests
bash scripts/build.sh
ROOT=$PWD
bash scripts/test-env.sh bash -c 'cd "$0/build" && ctest --output-on-failure -j "$(nproc)" "${@}"' "$ROOT" "$@"
