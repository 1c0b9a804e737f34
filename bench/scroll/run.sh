#!/usr/bin/env bash
# Scroll benchmarks: the stitcher on one core, then an automatic scroll of an
# 1800x1200 region on its own Xvfb (2560x1600). Usage: bash bench/scroll/run.sh [build-dir]
set -euo pipefail
BUILD=${1:-build}
for b in scroll_bench scroll_stream_bench; do
  [ -x "$BUILD/bench/scroll/$b" ] || { echo "build $b first (cmake --build $BUILD --target $b)" >&2; exit 1; }
done
QT_QPA_PLATFORM=offscreen taskset -c 0 "$BUILD/bench/scroll/scroll_bench"
WORK=$(mktemp -d /tmp/quorvel-bench.XXXXXX)
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XPID=$!
n=0; until [ -s "$WORK/display" ]; do n=$((n+1)); [ $n -gt 200 ] && { echo "Xvfb did not start" >&2; exit 1; }; sleep 0.05; done
rc=0
DISPLAY=":$(cat "$WORK/display")" QT_QPA_PLATFORM=xcb "$BUILD/bench/scroll/scroll_stream_bench" || rc=$?
kill "$XPID" 2>/dev/null || true; wait "$XPID" 2>/dev/null || true
rm -rf "$WORK"
exit $rc
