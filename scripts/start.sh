#!/usr/bin/env bash
# Installs what is needed, builds, and starts Quorvel in the tray.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
# libgomp (pulled in by Tesseract) reads this only when it loads: set it here.
export OMP_THREAD_LIMIT=${OMP_THREAD_LIMIT:-1}
exec ./build/src/app/quorvel "$@"
