#!/usr/bin/env bash
# Text recognition: our engines against the tesseract command line on the same
# screen-like images and language data; the first panel request after idle;
# memory around the history's reading of a saved 1080p capture.
# Usage: bash bench/ocr/run.sh [build-dir]   (needs the tesseract-ocr package)
# OCR_BENCH_SHOW=1 prints what ours misread; OCR_BENCH_MEMORY_ONLY=1 prints the memory figures alone.
set -euo pipefail
BUILD=${1:-build}
BIN="$BUILD/bench/ocr/ocr_bench"
[ -x "$BIN" ] || { echo "build $BIN first (cmake --build $BUILD --target ocr_bench)" >&2; exit 1; }
command -v tesseract >/dev/null || { echo "the tesseract command line is missing (apt install tesseract-ocr)" >&2; exit 1; }
# libgomp reads the limit when it loads; the app's launcher sets it the same way.
export OMP_THREAD_LIMIT=${OMP_THREAD_LIMIT:-1}
QT_QPA_PLATFORM=offscreen "$BIN"
