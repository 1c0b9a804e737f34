#!/usr/bin/env bash
# Prints the figures of the speed and memory targets: the overlay (hot key to
# painted overlay, resident memory over many sessions) at 1080p and 4K, the
# start (cold and handed to the resident app, beside flameshot and ksnip when
# installed) and idle memory, text recognition against the tesseract
# command line (and memory around a save), and the
# recorder and GIF transcoder side by side with ffmpeg. Figures only: nothing
# here passes or fails on a number. Builds ./build first (benchmarks are on there).
# One GIF run each side (GIF_RUNS=5 for medians).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --with-tests
bash scripts/build.sh
# The app's informational log lines would drown the figures.
export QT_LOGGING_RULES="com.quorvel.*.info=false"
echo "== overlay"
bash bench/editor/run-overlay-bench.sh 2>&1 | grep -v '^QStandardPaths'
echo "== start-up"
bash bench/startup/run-startup-bench.sh 2>&1 | grep -v '^QStandardPaths'
echo "== text recognition"
bash bench/ocr/run.sh build 2>&1 | grep -v '^QStandardPaths'
echo "== screen recording"
GIF_RUNS=${GIF_RUNS:-1} bash bench/recording/run.sh build 2>&1 | grep -v '^QStandardPaths'
