#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) into ./build-fuzz and runs
# each, all at once, for the given number of seconds (default 20) on a copy of its seed corpus
# (fuzz/corpus/<name without "fuzz_">). A crash, a leak or a failed read-back
# stops with the input saved as build-fuzz/findings/<target>/crash-*.
#   bash scripts/fuzz.sh            # CI: 20 s a target
#   bash scripts/fuzz.sh 600        # longer, for a developer
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-20}
BUILD_DIR=${BUILD_DIR:-build-fuzz}
command -v clang++-14 >/dev/null || bash scripts/deps.sh --with-fuzzing
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_FUZZ=ON -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target fuzz_all
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
# The targets run side by side (each is one single-threaded process), then
# report in order.
names=()
for bin in "$BUILD_DIR"/fuzz/fuzz_*; do
  [ -f "$bin" ] && [ -x "$bin" ] || continue
  name=$(basename "$bin"); seeds=fuzz/corpus/${name#fuzz_}
  work=$(mktemp -d); findings="$BUILD_DIR/findings/$name"; mkdir -p "$findings"; rm -f "$findings/rc"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  (
    rc=0
    "$bin" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
      -artifact_prefix="$findings/" -print_final_stats=0 "$work" >"$findings/log.txt" 2>&1 || rc=$?
    echo "$rc" >"$findings/rc"
    rm -rf "$work"
  ) &
  names+=("$name")
done
wait
for name in "${names[@]}"; do
  findings="$BUILD_DIR/findings/$name"
  if [ "$(cat "$findings/rc" 2>/dev/null)" = 0 ]; then
    echo "fuzz: $name ok ($(grep -Eo 'DONE.*|Done [0-9]+ runs.*' "$findings/log.txt" | tail -n 1))"
  else
    echo "fuzz: $name FAILED (log and input in $findings)"; tail -n 30 "$findings/log.txt"; status=1
  fi
done
# Keyring calls against a real gnome-keyring, with the leak checker on.
if bash scripts/test-env.sh "$BUILD_DIR/fuzz/keyring_leak_check" >"$BUILD_DIR/findings/keyring.log" 2>&1; then
  echo "fuzz: keyring_leak_check ok (no leak)"
else
  echo "fuzz: keyring_leak_check FAILED"; tail -n 30 "$BUILD_DIR/findings/keyring.log"; status=1
fi
exit $status
