#!/usr/bin/env bash
# Text recognition: our warm engine against the tesseract command line on the
# same rendered images and the same language data, at 16 px and 28 px text.
# Usage: bash bench/ocr/run.sh [build-dir]   (needs the tesseract-ocr package)
# OCR_BENCH_PX=16 runs one text height; OCR_BENCH_SHOW=1 prints what ours misread.
set -euo pipefail
BUILD=${1:-build}
BIN="$BUILD/bench/ocr/ocr_bench"
[ -x "$BIN" ] || { echo "build $BIN first (cmake --build $BUILD --target ocr_bench)" >&2; exit 1; }
command -v tesseract >/dev/null || { echo "the tesseract command line is missing (apt install tesseract-ocr)" >&2; exit 1; }
# libgomp reads the limit when it loads; the app's launcher sets it the same way.
export OMP_THREAD_LIMIT=${OMP_THREAD_LIMIT:-1}
QT_QPA_PLATFORM=offscreen "$BIN"
