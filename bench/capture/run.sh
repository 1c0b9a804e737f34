#!/usr/bin/env bash
# Capture benchmark at 1920x1080 and 3840x2160, each on its own Xvfb (no window
# manager needed). Usage: bash bench/capture/run.sh [build-dir]
set -euo pipefail
BUILD=${1:-build}
BIN="$BUILD/bench/capture/capture_bench"
[ -x "$BIN" ] || { echo "build $BIN first (cmake --build $BUILD --target capture_bench)" >&2; exit 1; }
for size in 1920x1080 3840x2160; do
  WORK=$(mktemp -d /tmp/quorvel-bench.XXXXXX)
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
  XPID=$!
  n=0; until [ -s "$WORK/display" ]; do n=$((n+1)); [ $n -gt 200 ] && { echo "Xvfb did not start" >&2; exit 1; }; sleep 0.05; done
  echo "== $size"
  rc=0
  DISPLAY=":$(cat "$WORK/display")" QT_QPA_PLATFORM=xcb "$BIN" || rc=$?
  kill "$XPID" 2>/dev/null || true; wait "$XPID" 2>/dev/null || true
  rm -rf "$WORK"
  [ $rc -eq 0 ] || exit $rc
done
