#!/usr/bin/env bash
# The real binary on the test desktop (scripts/test-env.sh): a second process
# hands its link to the running one and exits; edit links open the canvas or
# show the error; the quick start appears once; the permission window's
# restart relaunches the app from a folder whose name holds shell characters.
# Every process started here is stopped by its own id.
set -euo pipefail
BIN=$1
[ -n "${DISPLAY:-}" ] || { echo "ways_in_x11: needs DISPLAY (run inside scripts/test-env.sh)"; exit 0; }
ROOT=$(mktemp -d /tmp/quorvel-waysin.XXXXXX)
export XDG_CONFIG_HOME=$ROOT/config XDG_DATA_HOME=$ROOT/data XDG_STATE_HOME=$ROOT/state XDG_CACHE_HOME=$ROOT/cache
export XDG_RUNTIME_DIR=$ROOT/run QT_QPA_PLATFORM=xcb
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
LOG=$XDG_STATE_HOME/Quorvel/quorvel.log
DEFAULTS=$XDG_CONFIG_HOME/Quorvel/defaults.json
PIDS=()
# Processes we started, and the relaunched one (found by the path of its binary).
stop_all() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  PIDS=()
}
stop_exe() { # stop every process whose executable is exactly $1
  local exe=$1 d
  for d in /proc/[0-9]*; do
    [ "$(readlink "$d/exe" 2>/dev/null)" = "$exe" ] && kill "${d#/proc/}" 2>/dev/null || true
  done
}
cleanup() { stop_all; [ -n "${WEIRD_BIN:-}" ] && stop_exe "$WEIRD_BIN"; rm -rf "$ROOT"; }
trap cleanup EXIT
fail() { echo "ways_in_x11: FAIL: $*" >&2; echo "--- log:" >&2; cat "$LOG" >&2 2>/dev/null || true; exit 1; }
waitfor() { # condition, seconds
  local n=0 limit=$(( ${2:-15} * 20 ))
  until eval "$1" >/dev/null 2>&1; do n=$((n+1)); [ $n -gt $limit ] && return 1; sleep 0.05; done
}
log_count() { local c; c=$(grep -c -- "$1" "$LOG" 2>/dev/null) || true; echo "${c:-0}"; }

# --- first start: the quick start opens once and marks itself seen ----------
"$BIN" & PIDS+=($!)
waitfor "grep -q 'AppState bootstrap complete' '$LOG'" 20 || fail "first instance did not start"
waitfor "grep -q '\"quorvel.quickstart.seen\": *true' '$DEFAULTS'" 10 || fail "quick start did not mark itself seen"
[ "$(log_count 'Quick start shown')" = 1 ] || fail "quick start not shown exactly once"

# --- a second process forwards its link and exits 0 ---------------------------
before=$(log_count 'Hotkey triggered: scrollingCapture')
timeout 10 "$BIN" 'quorvel://capture?mode=scroll&x-source=Notes' || fail "second process did not exit 0"
waitfor "[ \$(grep -c 'Hotkey triggered: scrollingCapture' '$LOG') -gt $before ]" 10 \
  || fail "the link did not reach the first instance"
kill -0 "${PIDS[0]}" || fail "first instance died"
xdotool key Escape; sleep 0.5; xdotool key Escape

# --- a second start with nothing to open: the running one says it runs --------
timeout 10 "$BIN" || fail "bare second start did not exit 0"
waitfor "grep -q 'Started again without arguments: already running' '$LOG'" 10 \
  || fail "no already-running notice"

# --- usage, version and unknown options never reach the running instance ----
out=$(timeout 10 "$BIN" --help) || fail "--help did not exit 0"
case $out in *用法*--version*) ;; *) fail "--help printed: $out" ;; esac
out=$(timeout 10 "$BIN" --version) || fail "--version did not exit 0"
case $out in "Quorvel "[0-9]*) ;; *) fail "--version printed: $out" ;; esac
set +e; err=$(timeout 10 "$BIN" --bogus 2>&1 >/dev/null); rc=$?; set -e
[ "$rc" = 2 ] || fail "--bogus exited $rc"
case $err in *--bogus*) ;; *) fail "--bogus said: $err" ;; esac
grep -q '无法读取' "$LOG" && fail "an option was taken for a file"

# --- edit link to a text file: the error; to an image: the canvas ---------------
printf 'plain text\n' > "$ROOT/notes.txt"
timeout 10 "$BIN" "quorvel://edit?path=$ROOT/notes.txt" || fail "edit link sender"
waitfor "grep -q '无法打开这张图片' '$LOG'" 10 || fail "no error for a text file"
python3 - "$ROOT/shot one.png" <<'PY'
import sys, zlib, struct
w, h = 320, 200
raw = b''.join(b'\x00' + bytes([200, 60, 40]) * w for _ in range(h))
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
open(sys.argv[1], 'wb').write(png)
PY
xdotool mousemove 400 300
timeout 10 "$BIN" "quorvel://edit?path=file://${ROOT// /%20}/shot%20one.png" || fail "edit link sender"
waitfor "grep -q 'Opening image in the editor: 320x200' '$LOG'" 10 || fail "image not handed to the editor"
sleep 1; xdotool key Escape; sleep 0.3
stop_all
rm -f "$XDG_RUNTIME_DIR/quorvel/quorvel"

# --- second start: the quick start stays closed ---------------------------------
: > "$LOG"
"$BIN" & PIDS+=($!)
waitfor "grep -q 'AppState bootstrap complete' '$LOG'" 20 || fail "second start"
sleep 1.5
[ "$(log_count 'Quick start shown')" = 0 ] || fail "quick start shown again"
stop_all

# --- relaunch from a folder with a quote and a dollar sign ----------------------
WEIRD_DIR="$ROOT/it's \$HOME \"x\""
mkdir -p "$WEIRD_DIR"
cp "$BIN" "$WEIRD_DIR/quorvel"
WEIRD_BIN="$WEIRD_DIR/quorvel"
: > "$LOG"
QUORVEL_FORCE_ONBOARDING=permission "$WEIRD_BIN" & PIDS+=($!)
waitfor "grep -q 'AppState bootstrap complete' '$LOG'" 20 || fail "weird-folder start"
# The preview starts not granted; the 2-second check finds the screen readable
# and shows the restart button, which Return presses.
waitfor "grep -q 'Onboarding: screen readable' '$LOG'" 10 || fail "permission window never saw the screen"
sleep 0.5
xdotool key Return
wait "${PIDS[0]}" 2>/dev/null || true
PIDS=()
waitfor "[ \$(grep -c 'AppState bootstrap complete' '$LOG') -ge 2 ]" 20 || fail "relaunch did not start a new instance"
grep -q 'Relaunch could not start' "$LOG" && fail "relaunch failed"
echo "ways_in_x11: ok"
