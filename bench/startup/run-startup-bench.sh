#!/usr/bin/env bash
# Runs the start-up benchmark on private X servers of 1920x1080 and 3840x2160:
# our binary, then `flameshot gui` and `ksnip -r` when they are installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
for size in 1920x1080x24 3840x2160x24; do
  # The test desktop limits OpenMP threads for the tests; a user's session
  # does not, and the app's start must be measured as the user gets it.
  QUORVEL_TEST_SCREEN=$size bash scripts/test-env.sh env -u OMP_THREAD_LIMIT QT_QPA_PLATFORM=xcb \
    QT_LOGGING_RULES="*.info=false" build/bench/startup/startup_bench "$PWD/build/src/app/quorvel"
done
