#!/usr/bin/env bash
# cpack refuses a build that carries the developer harness.
set -uo pipefail
build=$1
out=$(mktemp -d /tmp/quorvel-cpack.XXXXXX)
trap 'rm -rf "$out"' EXIT
if grep -q '^QUORVEL_DEVTOOLS:BOOL=ON' "$build/CMakeCache.txt"; then
  log=$(cd "$build" && cpack -G DEB -B "$out" 2>&1) && { echo "cpack packaged a build with the harness" >&2; exit 1; }
  grep -q 'without the developer harness' <<<"$log" || { echo "cpack failed for another reason: $log" >&2; exit 1; }
fi
echo "no_harness_in_package: ok"
