#!/usr/bin/env bash
# The real binary on the test desktop (scripts/test-env.sh): a second process
# hands its link to the running one and exits; edit links open the canvas or
# show the error; the quick start appears once; on a working X11 session the
# capture guide says capture works (as read aloud) and closes without a restart.
# Every process started here is stopped by its own id.
set -euo pipefail
BIN=$1
[ -n "${DISPLAY:-}" ] || { echo "ways_in_x11: needs DISPLAY (run inside scripts/test-env.sh)"; exit 0; }
ROOT=$(mktemp -d /tmp/quorvel-waysin.XXXXXX)
export XDG_CONFIG_HOME=$ROOT/config XDG_DATA_HOME=$ROOT/data XDG_STATE_HOME=$ROOT/state XDG_CACHE_HOME=$ROOT/cache
export XDG_RUNTIME_DIR=$ROOT/run QT_QPA_PLATFORM=xcb
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
LOG=$XDG_STATE_HOME/Quorvel/quorvel.log
ATSPI=$(cd "$(dirname "$0")/../../support" && pwd)/atspi_control.py
DEFAULTS=$XDG_CONFIG_HOME/Quorvel/defaults.json
PIDS=()
stop_all() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  PIDS=()
}
cleanup() { stop_all; rm -rf "$ROOT"; }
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

# --- the capture guide on a working X11 session ---------------------------------
: > "$LOG"
QUORVEL_FORCE_ONBOARDING=permission QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$BIN" & PIDS+=($!)
waitfor "grep -q 'AppState bootstrap complete' '$LOG'" 20 || fail "guide start"
# The preview starts not granted; the 2-second check finds the screen readable.
waitfor "grep -q 'Onboarding: screen readable' '$LOG'" 10 || fail "the guide never saw the screen"
waitfor "/usr/bin/python3 '$ATSPI' find 继续" 10 || fail "no 继续 button on the accessibility bus"
read_aloud=$(/usr/bin/python3 "$ATSPI" list | cut -d'|' -f1)
case $read_aloud in *截图与录屏已可用*) ;; *) fail "the guide does not say capture works: $read_aloud" ;; esac
case $read_aloud in *重启*) fail "the guide asks for a restart: $read_aloud" ;; esac
xdotool search --onlyvisible --name '^欢迎使用 Quorvel$' >/dev/null || fail "no guide window"
sleep 0.5
xdotool key Return
waitfor "! xdotool search --onlyvisible --name '^欢迎使用 Quorvel\$'" 10 || fail "Return did not close the guide"
sleep 1
kill -0 "${PIDS[0]}" || fail "Quorvel quit with the guide"
[ "$(log_count 'AppState bootstrap complete')" = 1 ] || fail "Quorvel started again"
echo "ways_in_x11: ok"
