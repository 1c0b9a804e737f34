#!/usr/bin/env bash
# Configures and builds the app alone into ./build-app (or $BUILD_DIR): the
# configuration release packages use, needing only the build packages.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-app}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCHMARKS=OFF -DQUORVEL_DEVTOOLS=OFF "$@" >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target quorvel
