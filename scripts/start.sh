#!/usr/bin/env bash
# Installs what the app needs, builds only the app (no tests, no benchmarks,
# no developer harness) into ./build-app, and starts it in the tray.
# ./build stays the test command's folder; the two never share a cache.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build-app.sh
# libgomp (pulled in by Tesseract) reads this only when it loads: set it here.
export OMP_THREAD_LIMIT=${OMP_THREAD_LIMIT:-1}
exec "${BUILD_DIR:-build-app}/src/app/quorvel" "$@"
