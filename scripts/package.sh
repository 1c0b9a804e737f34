#!/usr/bin/env bash
# The release Debian package: a build without the developer harness, tests
# or benchmarks in ./build-release, then cpack. The package lands there.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=build-release bash scripts/build.sh -DQUORVEL_DEVTOOLS=OFF -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCHMARKS=OFF
cd build-release && cpack -G DEB
