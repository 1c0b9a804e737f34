#!/usr/bin/env bash
# The developer harness end to end: runs the real binary with QUORVEL_*
# variables inside the private desktop (scripts/test-env.sh), each run under
# `timeout` with a throwaway HOME and XDG folders, and checks its status, an
# empty stdout and the result lines on stderr. Snapshot PNGs stay in the
# artefact folder for review.
#   Usage: bash scripts/harness-check.sh <quorvel binary> <artefact folder>
set -uo pipefail
BIN=$(realpath "$1")
ART=$(mkdir -p "$2" && realpath "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
[ -n "${DISPLAY:-}" ] || { echo "harness-check: run me inside scripts/test-env.sh" >&2; exit 2; }
# The private desktop's one screen, in pixels.
read -r SW SH < <(xwininfo -root | awk '/^  Width:/{w=$2} /^  Height:/{h=$2} END{print w, h}')
SCRATCH=$(mktemp -d /tmp/quorvel-harness.XXXXXX)
trap 'rm -rf "$SCRATCH"' EXIT
FAILED=0
CASES=0

# A fresh home for one run; prints its folder.
fresh_home() {
  local d
  d=$(mktemp -d "$SCRATCH/run.XXXXXX")
  mkdir -p -m 700 "$d/home" "$d/config" "$d/data" "$d/state" "$d/cache" "$d/run"
  echo "$d"
}

fail() { echo "harness-check: FAIL $CASE: $*" >&2; FAILED=$((FAILED+1)); }

# run <case> <expected status> <seconds> [VAR=value ...]: the run's stderr
# ends up in $ERR; stdout must stay empty.
run() {
  CASE=$1; local want=$2 secs=$3; shift 3
  CASES=$((CASES+1))
  local d; d=$(fresh_home)
  ERR="$d/stderr"
  local started=$SECONDS rc=0
  env -u QT_SCALE_FACTOR HOME="$d/home" XDG_CONFIG_HOME="$d/config" XDG_DATA_HOME="$d/data" \
    XDG_STATE_HOME="$d/state" XDG_CACHE_HOME="$d/cache" XDG_RUNTIME_DIR="$d/run" "$@" \
    timeout -k 5 "$secs" "$BIN" >"$d/stdout" 2>"$ERR" || rc=$?
  printf 'harness-check: %-28s status %s in %ss\n' "$CASE" "$rc" "$((SECONDS-started))"
  [ "$rc" = "$want" ] || fail "status $rc, expected $want"
  [ -s "$d/stdout" ] && fail "stdout not empty: $(head -c 200 "$d/stdout")"
  cp "$ERR" "$ART/$CASE.stderr"
}

# lines <prefix> <regex>...: the stderr lines beginning with the prefix are
# exactly as many as the regexes, and the rest of each line matches its regex.
lines() {
  local prefix=$1; shift
  local -a got=()
  mapfile -t got < <(grep -F -- "$prefix" "$ERR" | grep -- "^$prefix" || true)
  if [ "${#got[@]}" != "$#" ]; then
    fail "${#got[@]} lines start with '$prefix', expected $#: $(cat "$ERR")"
    return
  fi
  local i=0 re
  for re in "$@"; do
    [[ "${got[i]}" =~ ^${prefix}${re}$ ]] || fail "line '${got[i]}' does not match '$prefix$re'"
    i=$((i+1))
  done
}

# near_screen <w>x<h>: within 4 pixels of the screen's size.
near_screen() {
  local w=${1%x*} h=${1#*x}
  [[ "$w" =~ ^[0-9]+$ && "$h" =~ ^[0-9]+$ ]] && [ $((w-SW)) -le 4 ] && [ $((SW-w)) -le 4 ] \
    && [ $((h-SH)) -le 4 ] && [ $((SH-h)) -le 4 ] || fail "$1 is not the ${SW}x${SH} screen"
}

# only <regex>...: every stderr line matches one of the regexes.
only() {
  local line re ok
  while IFS= read -r line; do
    ok=0
    for re in "$@"; do [[ "$line" =~ ^${re}$ ]] && { ok=1; break; }; done
    [ $ok = 1 ] || fail "unexpected stderr line '$line'"
  done <"$ERR"
}

# --- Start-up ------------------------------------------------------------------
# background <case> [VAR=value ...]: starts the app for 3 s with a fresh home,
# lists the names of its visible windows in $WINDOWS, stops it by PID, and
# checks that it wrote nothing.
background() {
  CASE=$1; shift; CASES=$((CASES+1))
  local d pid; d=$(fresh_home)
  env HOME="$d/home" XDG_CONFIG_HOME="$d/config" XDG_DATA_HOME="$d/data" XDG_STATE_HOME="$d/state" \
    XDG_CACHE_HOME="$d/cache" XDG_RUNTIME_DIR="$d/run" "$@" "$BIN" >"$d/stdout" 2>"$d/stderr" &
  pid=$!
  sleep 3
  WINDOWS=$(for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do xdotool getwindowname "$w"; done)
  if kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null; else fail "the app ended by itself"; fi
  [ -s "$d/stderr" ] && fail "stderr not empty: $(head -c 300 "$d/stderr")"
  [ -s "$d/stdout" ] && fail "stdout not empty"
  printf 'harness-check: %-28s stopped by PID after 3s\n' "$CASE"
}
# The settings window carries its page's title; it opens on the general page ("通用").
SETTINGS_TITLE='通用'
background no-variable
grep -qxF "$SETTINGS_TITLE" <<<"$WINDOWS" && fail "the settings window opened"
# Values outside their rows start nothing.
background values-that-start-nothing QUORVEL_OPEN_SETTINGS=true QUORVEL_PIN_TEST=01
grep -qxF "$SETTINGS_TITLE" <<<"$WINDOWS" && fail "OPEN_SETTINGS=true opened the settings window"
background pin-13 QUORVEL_PIN_TEST=13
background pin-space-1 "QUORVEL_PIN_TEST= 1"
background open-settings QUORVEL_OPEN_SETTINGS=1
grep -qxF "$SETTINGS_TITLE" <<<"$WINDOWS" || fail "OPEN_SETTINGS=1 did not open the settings window"

# A self-test must not pass by handing itself to an app already running.
RUNNING=$(fresh_home)
env HOME="$RUNNING/home" XDG_CONFIG_HOME="$RUNNING/config" XDG_DATA_HOME="$RUNNING/data" \
  XDG_STATE_HOME="$RUNNING/state" XDG_CACHE_HOME="$RUNNING/cache" XDG_RUNTIME_DIR="$RUNNING/run" \
  "$BIN" >/dev/null 2>&1 &
first=$!
for _ in $(seq 100); do find "$RUNNING/run" -type s 2>/dev/null | grep -q . && break; sleep 0.1; done
run second-instance 1 30 QUORVEL_LAUNCH_TEST=1 XDG_RUNTIME_DIR="$RUNNING/run"
kill "$first" 2>/dev/null; wait "$first" 2>/dev/null
lines 'HARNESS: ' 'another Quorvel is running with this XDG_RUNTIME_DIR; run self-tests with a throwaway one'

run launch-with-stress 0 30 QUORVEL_LAUNCH_TEST=1 QUORVEL_STRESS_TEST=
only 'LAUNCH: bootstrap done'
lines 'LAUNCH: ' 'bootstrap done'

# --- Capture and overlay -------------------------------------------------------
run stress 0 60 QUORVEL_STRESS_TEST=
rounds=(); for i in 1 2 3 4 5 6 7 8 9 10; do rounds+=("round $i → [0-9]+ MB"); done
lines 'STRESS: ' 'baseline [0-9]+ MB' "${rounds[@]}" 'final [0-9]+ MB \(Δ[+-][0-9]+\)'
only 'STRESS: .*' 'DELAY8: canvas [0-9]+x[0-9]+ rect=\(.*\)'

run rotate 0 60 QUORVEL_ROTATE_TEST=1
lines 'ROTATE: ' 'cw-check size=1x2 topRed=true bottomBlue=true' 'presented sel=800x500 canvasMode=true' \
  'after rotate sel=500x800 canvasMode=true' 'after rotate2 sel=800x500 canvasMode=true'

for scale in 1 2; do
  factor=(); [ $scale = 2 ] && factor=(QT_SCALE_FACTOR=2)
  w=$((400*scale)); h=$((300*scale))
  run "e2e-area-x$scale" 0 60 QUORVEL_E2E_AREA=1 "${factor[@]}"
  lines 'E2EAREA: ' "saved Quorvel [-0-9]+ [.0-9]+\.png ${w}x${h}px expect ${w}x${h}"

  sw=$((SW/scale)); sh=$((SH/scale))
  run "scale-x$scale" 0 60 QUORVEL_SCALE_TEST=1 "${factor[@]}"
  lines 'SCALE: ' "QScreen [^:]+: frame=${sw}x${sh}pt backing=$scale\.0" \
    "RandRMonitor [0-9]+: ${SW}x${SH} contentRect=${sw}x${sh} pointPixelScale=$scale\.0" \
    "fullscreen capture: ${SW}x${SH}px vs screen ${sw}x${sh}pt → 实际倍率 $scale\.0"
done

run toast 0 60 QUORVEL_TOAST_TEST=1
only 'TOAST: 30 rounds survived'
lines 'TOAST: ' '30 rounds survived'

# --- Pin-test scenarios ----------------------------------------------------------
run pin-4 0 60 QUORVEL_PIN_TEST=4
lines 'HISTORY TEST: ' '1 entries; first=Quorvel [-0-9]+ [.0-9]+\.png plain 400x300 [0-9]+B'
lines 'HISTORY OCR: ' '.*'

run pin-7 0 60 QUORVEL_PIN_TEST=7
lines 'DELAY TEST: ' 'overlayVisible=true presetRect=\([-.0-9]+, [-.0-9]+, [.0-9]+, [.0-9]+\)'
lines 'DELAY TEST HISTORY: ' '[0-9]+x[0-9]+ [0-9]+B'
# The whole screen, as the canvas scenario allows: within 4 pixels.
near_screen "$(grep '^DELAY TEST HISTORY: ' "$ERR" | cut -d' ' -f4)"

run pin-8 0 60 QUORVEL_PIN_TEST=8
lines 'DELAY8: ' 'canvas [0-9]+x[0-9]+ rect=\(.*\)' \
  'overlayVisible=true presetRect=\([-.0-9]+, [-.0-9]+, [.0-9]+, [.0-9]+\)'
lines 'DELAY8 HISTORY: ' "[0-9]+x[0-9]+ expected≈${SW}x${SH}"
near_screen "$(grep '^DELAY8 HISTORY: ' "$ERR" | cut -d' ' -f3)"

# Window picking needs a window of another program on the screen.
xmessage -geometry 400x200+300+300 "quorvel harness window" >/dev/null 2>&1 & XM=$!
sleep 1
run pin-9 0 60 QUORVEL_PIN_TEST=9
kill "$XM" 2>/dev/null; wait "$XM" 2>/dev/null
lines 'WINPICK: ' 'pickMode=true windows=[1-9][0-9]* first=\(.*\)' 'picked rect=\(.*\)'

run pin-10 0 60 QUORVEL_PIN_TEST=10
lines 'AREAPICK: ' 'area pickMode=true' 'delayed pickMode=false canvasMode=true'

run pin-11 0 60 QUORVEL_PIN_TEST=11
lines 'PICKCOLOR: ' 'upper hex=#3366CC expect #3366CC' 'lower rgb=rgb\(204, 102, 51\) expect rgb\(204, 102, 51\)'

run pin-12 0 60 QUORVEL_PIN_TEST=12
lines 'STYLEMEM: ' 'restored color=3 thickness=7.0 fontSize=28.0 textBg=true'

# --- Text recognition --------------------------------------------------------------
run ocrfocus 0 60 QUORVEL_OCRFOCUS_TEST=1
# The text's first 24 characters end in its line feed: the focus item follows on the next line.
lines 'OCRFOCUS: ' 'text=QUORVEL FOCUS TEST LINE' 'cmdA handled=true selected=41/41'
grep -qx ' focus=FocusTextView' "$ERR" || fail "the text view does not have the focus: $(cat "$ERR")"

run pin-5 0 60 QUORVEL_PIN_TEST=5
lines 'AI TEST: ' 'panel presented=true ocr=.*' 'translation result=.* error=.*'

run pin-6 0 60 QUORVEL_PIN_TEST=6
lines 'OCR TEST panel frame=' '\([-.0-9]+, [-.0-9]+, [.0-9]+, [.0-9]+\)'
lines 'OCR TEST textOK=' 'true panelVisible=true'
lines 'OCR TEST: ' 'PASS'

# --- Recording -------------------------------------------------------------------
rm -rf "$ART/record"
run record 0 60 QUORVEL_RECORD_TEST="$ART/record"
lines 'RECORD: ' 'gif ok frames=([5-9]|[1-9][0-9]+) bytes=[1-9][0-9]*' 'live ok bytes=[1-9][0-9]*'
for f in synthetic.mp4 out.gif live.mp4; do [ -s "$ART/record/$f" ] || fail "record/$f missing or empty"; done

# --- Translation -------------------------------------------------------------------
run seltrans 0 60 QUORVEL_SELTRANS_TEST=1
lines 'SELTRANS: ' 'ocrText=Hello world, this is… recognizing=false panel=true autoTranslate=true'

# A fresh home has no AI provider: the not-configured text and status 1.
run aiword 1 90 QUORVEL_AIWORD_TEST=serendipity
lines 'AIWORD ' '\[\]:'
grep -q '^AI 服务未配置' "$ERR" || fail "no not-configured text: $(cat "$ERR")"

# A reporting test: every case prints its outcome (no network in CI: errors), status 0.
run youdao 0 280 QUORVEL_YOUDAO_TEST=1
lines 'YOUDAO OFFICIAL ' '(error|unexpectedly ok): .*'
lines 'YOUDAO 102-RETRY ' '(error|ok): .*'
lines 'YOUDAO DEMO ' '(error|ok): .*'
lines 'YOUDAO WORD ' '(error: .*|ok:)'

# --- Keychain ------------------------------------------------------------------
# The secret stores on the private desktop's unlocked gnome-keyring: every case
# runs and the resilient write lands in the default collection.
KEYCHAIN_PASS=('roundtrip read' 'roundtrip accounts' 'roundtrip update' 'roundtrip delete'
  'legacy query does not see protected item' 'legacy delete does not remove protected item'
  'real resilient read back' 'real resilient stored in exactly one place' 'real resilient delete')
KEYCHAIN_ALWAYS=('migration report' 'migration source wins' 'migration empties source' 'migration second run no-op'
  'migration keeps source on failure' 'app secrets fallback uses the app service' 'refusing primary keeps device-id'
  'working primary leaves fallback empty' 'fallback wins until a protected write' 'protected write clears fallback'
  'delete removes both copies' 'delete succeeds when protected refuses but nothing is left'
  'migration leaves fallback item while protected refuses')
run keychain 0 60 QUORVEL_KEYCHAIN_SELFTEST=
lines 'PASS: ' "${KEYCHAIN_PASS[@]}" "${KEYCHAIN_ALWAYS[@]}"
lines 'INFO: ' 'real resilient write landed in protected keychain' 'protected com\.quorvel\.Quorvel: \[.*\]'
lines 'FAIL: '
lines 'SKIP: '
lines 'KEYCHAIN SELFTEST: ' 'ALL PASS'
# A private bus whose configuration lists no service directories, so nothing
# can start a keyring by activation: the keyring cases say SKIP, the rest pass.
BARE_BUS="$SCRATCH/bare-bus"; mkdir -p "$BARE_BUS"
cat >"$BARE_BUS/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$BARE_BUS/socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
dbus-daemon --config-file="$BARE_BUS/session.conf" --nofork --nopidfile >"$BARE_BUS/log" 2>&1 &
BARE_BUS_PID=$!
for _ in $(seq 100); do [ -S "$BARE_BUS/socket" ] && break; sleep 0.1; done
run keychain-no-service 0 60 QUORVEL_KEYCHAIN_SELFTEST=1 DBUS_SESSION_BUS_ADDRESS="unix:path=$BARE_BUS/socket"
kill "$BARE_BUS_PID" 2>/dev/null; wait "$BARE_BUS_PID" 2>/dev/null
lines 'SKIP: ' 'roundtrip \(no Secret Service\)' 'isolation \(no Secret Service\)' 'real resilient \(no Secret Service\)'
lines 'PASS: ' "${KEYCHAIN_ALWAYS[@]}"
lines 'INFO: ' 'protected com\.quorvel\.Quorvel: \[\]'
lines 'FAIL: '
lines 'KEYCHAIN SELFTEST: ' 'ALL PASS'

# --- Snapshots -------------------------------------------------------------------
rm -rf "$ART/snapshots"
run snapshots 0 120 QUORVEL_SNAPSHOT_DIR="$ART/snapshots" QT_QPA_PLATFORM=offscreen
[ -s "$ERR" ] && fail "stderr not empty: $(head -c 300 "$ERR")"
diff <(sed -e '/^#/d' -e '/^$/d' "$HERE/harness/snapshots.expected" | sort) \
     <(cd "$ART/snapshots" && ls -1 | sed 's/\.png$//' | sort) >"$SCRATCH/list.diff" \
  || fail "snapshot files differ from the expected list: $(cat "$SCRATCH/list.diff")"
size() { identify -format '%wx%h' "$ART/snapshots/$1.png" 2>/dev/null; }
[ "$(size settings-shell)" = 1880x1280 ] || fail "settings-shell is $(size settings-shell)"
for f in "$ART"/snapshots/selection-overlay*.png; do
  n=$(basename "$f" .png); [ "$(size "$n")" = 2400x1600 ] || fail "$n is $(size "$n")"
done
for f in "$ART"/snapshots/settings-*.png; do
  n=$(basename "$f" .png); [ "$n" = settings-shell ] && continue
  s=$(size "$n"); [ "${s%x*}" = 1500 ] && [ "${s#*x}" -ge 1280 ] || fail "$n is $s"
done
[ "$(size pen-export)" = 1120x640 ] || fail "pen-export is $(size pen-export)"
[ "$(size ai-result-panel | cut -dx -f1)" = 924 ] || fail "ai-result-panel is $(size ai-result-panel)"

echo "harness-check: $CASES runs, $FAILED failures; artefacts in $ART"
[ $FAILED = 0 ]
