#!/usr/bin/env bash
# On-screen tools benchmark on the private test desktop (openbox, 1920x1080).
# Usage: bash bench/tools/run.sh [build-dir]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
BIN="$BUILD/bench/tools/tools_bench"
[ -x "$BIN" ] || { echo "build $BIN first (cmake --build $BUILD --target tools_bench)" >&2; exit 1; }
exec bash "$(dirname "$0")/../../scripts/test-env.sh" env QT_QPA_PLATFORM=xcb "$BIN"
