#!/usr/bin/env bash
# Runs the overlay presentation benchmark on private X servers of 1920x1080 and 3840x2160.
set -euo pipefail
cd "$(dirname "$0")/../.."
for size in 1920x1080x24 3840x2160x24; do
  QUORVEL_TEST_SCREEN=$size bash scripts/test-env.sh env QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="*.info=false" \
    build/bench/editor/overlay_present_bench
done
