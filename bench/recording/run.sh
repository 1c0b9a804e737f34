#!/usr/bin/env bash
# Screen recording benchmark: 10 s of a full-screen window repainting random
# text 30 times a second, recorded by our recorder and by `ffmpeg -f x11grab`
# (libx264 ultrafast), at 1920x1080 and 3840x2160, on all cores and on two;
# then a 960-wide 15 fps GIF of the 1080p clip, ours against ffmpeg's two-pass
# palettegen/paletteuse (time, memory, size and PSNR against the clip); and
# a recording with sound (a 440 Hz tone in a private PulseAudio's null sink,
# beeps with flashes): where the sound starts, its longest hole, the A/V offset;
# and one of the tone alone, started just after the sink rendered it far
# ahead: how long the start waited for the sound, and where the sound is.
# Prints figures only. Needs Xvfb, ffmpeg, GNU time and pulseaudio.
# Usage: bash bench/recording/run.sh [build-dir]
#        GIF_CLIP=clip.mp4 bash bench/recording/run.sh [build-dir]   only the GIF part, of that clip
set -euo pipefail
BUILD=${1:-build}
BIN="$BUILD/bench/recording/recording_bench"
[ -x "$BIN" ] || { echo "build $BIN first (cmake --build $BUILD --target recording_bench)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time, Debian package 'time')" >&2; exit 1; }
SECONDS_RECORDED=10
GIF_RUNS=${GIF_RUNS:-5}
OUT=$(mktemp -d /tmp/quorvel-recbench.XXXXXX)
PIDS=()
cleanup() {
  local i
  for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; wait "${PIDS[i]}" 2>/dev/null || true; done
  rm -rf "$OUT"
}
trap cleanup EXIT

# "<wall s> <cpu s> <peak RSS MB>" of a finished command (GNU time's output file).
figures() { awk '{ printf "%.2f %.2f %.0f", $1, $2 + $3, $4 / 1024 }' "$1"; }
size_mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", b / 1048576 }'; }

MODE=record
run_ours() { # <label> <prefix...>: record, print one line
  local label=$1; shift
  rm -f "$OUT/ours.mp4" # the recorder never replaces a file: it would write "ours 2.mp4"
  "$@" /usr/bin/time -o "$OUT/time" -f "%e %U %S %M" "$BIN" "$MODE" "$OUT/ours.mp4" "$SECONDS_RECORDED" >"$OUT/ours.txt" 2>"$OUT/ours.err" || { cat "$OUT/ours.err" >&2; return 1; }
  read -r wall cpu rss <<<"$(figures "$OUT/time")"
  local stats; stats=$(cat "$OUT/ours.txt")
  local missed queue idle written
  missed=$(sed -n 's/.*missedTicks=\([0-9]*\).*/\1/p' <<<"$stats")
  queue=$(sed -n 's/.*queueDrops=\([0-9]*\).*/\1/p' <<<"$stats")
  idle=$(sed -n 's/.*idle=\([0-9]*\).*/\1/p' <<<"$stats")
  written=$(sed -n 's/.*written=\([0-9]*\).*/\1/p' <<<"$stats")
  local gui; gui=$(sed -n 's/.*guiCpuPerSecond=\([0-9.]*\).*/\1/p' <<<"$stats")
  [ "$MODE" = record-chrome ] && label="$label chrome (GUI thread $gui CPU-s/s)"
  printf '%-26s dropped %4d  duplicated %4d  frames %4d  CPU-s/s %5.2f  peak RSS %5d MB  file %6s MB\n' \
    "$label ours" "$((missed + queue))" "$idle" "$written" "$(awk -v c="$cpu" -v s="$SECONDS_RECORDED" 'BEGIN{print c/s}')" "$rss" "$(size_mb "$OUT/ours.mp4")"
}

run_ffmpeg() { # <label> <size> <prefix...>
  local label=$1 size=$2; shift 2
  "$@" /usr/bin/time -o "$OUT/time" -f "%e %U %S %M" ffmpeg -nostdin -y -loglevel info -f x11grab -framerate 30 \
    -video_size "$size" -i "$DISPLAY" -t "$SECONDS_RECORDED" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
    "$OUT/ffmpeg.mp4" >/dev/null 2>"$OUT/ffmpeg.err" || { tail -5 "$OUT/ffmpeg.err" >&2; return 1; }
  read -r wall cpu rss <<<"$(figures "$OUT/time")"
  local last dup drop frames
  last=$(tr '\r' '\n' <"$OUT/ffmpeg.err" | grep 'frame=' | tail -1)
  dup=$(sed -n 's/.*dup=\s*\([0-9]*\).*/\1/p' <<<"$last"); drop=$(sed -n 's/.*drop=\s*\([0-9]*\).*/\1/p' <<<"$last")
  frames=$(sed -n 's/.*frame=\s*\([0-9]*\).*/\1/p' <<<"$last")
  printf '%-26s dropped %4d  duplicated %4d  frames %4d  CPU-s/s %5.2f  peak RSS %5d MB  file %6s MB\n' \
    "$label ffmpeg" "${drop:-0}" "${dup:-0}" "${frames:-0}" "$(awk -v c="$cpu" -v s="$SECONDS_RECORDED" 'BEGIN{print c/s}')" "$rss" "$(size_mb "$OUT/ffmpeg.mp4")"
}

if [ -n "${GIF_CLIP:-}" ]; then
  cp "$GIF_CLIP" "$OUT/clip.mp4"
else
for size in 1920x1080 3840x2160; do
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$OUT/display" 2>"$OUT/xvfb.log" & XPID=$!; PIDS+=($XPID)
  n=0; until [ -s "$OUT/display" ]; do n=$((n+1)); [ $n -gt 200 ] && { echo "Xvfb did not start" >&2; exit 1; }; sleep 0.05; done
  export DISPLAY=":$(cat "$OUT/display")" QT_QPA_PLATFORM=xcb
  "$BIN" text-window & TPID=$!; PIDS+=($TPID)
  sleep 2
  echo "== $size, $(nproc) cores"
  run_ours "$size" env
  run_ffmpeg "$size" "$size" env
  if [ "$size" = 1920x1080 ]; then
    run_ours "$size 2 cores" taskset -c 0,1
    run_ffmpeg "$size 2 cores" "$size" taskset -c 0,1
    # With ripples and keystrokes on: 10 clicks and 10 keys a second inside the region.
    ( end=$((SECONDS + SECONDS_RECORDED + 2)); while [ $SECONDS -lt $end ]; do
        xdotool mousemove 600 400 click 1 key a; sleep 0.1; done ) & DPID=$!; PIDS+=($DPID)
    MODE=record-chrome run_ours "$size" env
    kill "$DPID" 2>/dev/null || true; wait "$DPID" 2>/dev/null || true
    # Keep one clip for the GIF comparison.
    run_ours "$size" env >/dev/null
    cp "$OUT/ours.mp4" "$OUT/clip.mp4"
  fi
  kill "$TPID" "$XPID" 2>/dev/null || true; wait "$TPID" "$XPID" 2>/dev/null || true
  PIDS=(); : >"$OUT/display"
done

echo "== sound: 3 s of the 440 Hz tone in the sink alone, then 8 s of a flashing window with beeps"
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$OUT/display" 2>"$OUT/xvfb.log" & XPID=$!; PIDS+=($XPID)
n=0; until [ -s "$OUT/display" ]; do n=$((n+1)); [ $n -gt 200 ] && { echo "Xvfb did not start" >&2; exit 1; }; sleep 0.05; done
export DISPLAY=":$(cat "$OUT/display")" QT_QPA_PLATFORM=xcb
mkdir -p -m 700 "$OUT/home" "$OUT/run"
HOME="$OUT/home" XDG_RUNTIME_DIR="$OUT/run" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  --load=module-native-protocol-unix --load="module-null-sink sink_name=bench_sink" \
  --load="module-sine sink=bench_sink frequency=440" --log-target=stderr 2>"$OUT/pulse.log" & PPID_AUDIO=$!; PIDS+=($PPID_AUDIO)
n=0; until HOME="$OUT/home" XDG_RUNTIME_DIR="$OUT/run" pactl info >/dev/null 2>&1; do
  n=$((n+1)); [ $n -gt 200 ] && { echo "pulseaudio did not start" >&2; exit 1; }; sleep 0.05; done
# The tone alone first: the beep player keeps the sink in short blocks.
rm -f "$OUT/sound.mp4"
HOME="$OUT/home" XDG_RUNTIME_DIR="$OUT/run" "$BIN" sound-playing "$OUT/sound.mp4" 3 2>"$OUT/sound.err" || cat "$OUT/sound.err" >&2
rm -f "$OUT/sound.mp4"
HOME="$OUT/home" XDG_RUNTIME_DIR="$OUT/run" "$BIN" sound "$OUT/sound.mp4" 8 2>"$OUT/sound.err" || cat "$OUT/sound.err" >&2
kill "$PPID_AUDIO" "$XPID" 2>/dev/null || true; wait "$PPID_AUDIO" "$XPID" 2>/dev/null || true
PIDS=(); : >"$OUT/display"
fi

echo "== GIF: 960 wide, 15 fps, of the 1080p clip (medians of $GIF_RUNS runs)"
export QT_QPA_PLATFORM=offscreen
filters="fps=15,scale=960:-1:flags=bilinear"
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
: >"$OUT/gif-ours"; : >"$OUT/gif-ffmpeg"
for ((run = 0; run < GIF_RUNS; run++)); do
  rm -f "$OUT/ours.gif"
  /usr/bin/time -o "$OUT/time" -f "%e %U %S %M" "$BIN" gif "$OUT/clip.mp4" "$OUT/ours.gif" 15 960 2>"$OUT/gif.err" || { cat "$OUT/gif.err" >&2; exit 1; }
  figures "$OUT/time" >>"$OUT/gif-ours"; echo >>"$OUT/gif-ours"
  /usr/bin/time -o "$OUT/time1" -f "%e %U %S %M" ffmpeg -nostdin -v error -y -i "$OUT/clip.mp4" \
    -vf "$filters,palettegen=stats_mode=diff" "$OUT/palette.png"
  /usr/bin/time -o "$OUT/time2" -f "%e %U %S %M" ffmpeg -nostdin -v error -y -i "$OUT/clip.mp4" -i "$OUT/palette.png" \
    -lavfi "$filters[x];[x][1:v]paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle" -loop 0 "$OUT/ffmpeg.gif"
  read -r w1 c1 r1 <<<"$(figures "$OUT/time1")"; read -r w2 c2 r2 <<<"$(figures "$OUT/time2")"
  awk -v w1="$w1" -v w2="$w2" -v c1="$c1" -v c2="$c2" -v r1="$r1" -v r2="$r2" \
    'BEGIN { printf "%.2f %.2f %d\n", w1 + w2, c1 + c2, (r1 > r2 ? r1 : r2) }' >>"$OUT/gif-ffmpeg"
done
# Quality: mean PSNR of each GIF's frames against the clip's frames it took,
# scaled alike (ours takes a frame once its time reaches the next 1/15-s slot;
# ffmpeg's fps filter takes the nearest).
psnr() { # <gif> <frame selection filter>
  ffmpeg -nostdin -v error -y -i "$OUT/clip.mp4" -vf "$2,scale=960:-1:flags=bilinear" -fps_mode passthrough \
    -f rawvideo -pix_fmt rgb24 "$OUT/reference.rgb"
  ffmpeg -nostdin -v error -y -i "$1" -fps_mode passthrough -f rawvideo -pix_fmt rgb24 "$OUT/gif.rgb"
  local size; size=$(ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0:s=x "$1")
  ffmpeg -nostdin -v error -f rawvideo -pix_fmt rgb24 -s "$size" -r 15 -i "$OUT/gif.rgb" \
    -f rawvideo -pix_fmt rgb24 -s "$size" -r 15 -i "$OUT/reference.rgb" -lavfi "psnr=stats_file=$OUT/psnr.log" -f null - 2>/dev/null
  rm -f "$OUT/reference.rgb" "$OUT/gif.rgb"
  awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^psnr_avg:/) { split($i, a, ":"); s += a[2]; n++ } } END { printf "%.2f", s / n }' "$OUT/psnr.log"
}
report() { # <label> <figures file> <gif> <psnr>
  printf '%-26s time %5.2f s  CPU %5.2f s  peak RSS %5d MB  file %6s MB  PSNR %s dB\n' "$1" \
    "$(cut -d' ' -f1 "$2" | median)" "$(cut -d' ' -f2 "$2" | median)" "$(cut -d' ' -f3 "$2" | median)" "$(size_mb "$3")" "$4"
}
report ours "$OUT/gif-ours" "$OUT/ours.gif" "$(psnr "$OUT/ours.gif" "select='if(gte(t+0.0005,ld(0)),st(0,ld(0)+1/15),0)'")"
report "ffmpeg two-pass" "$OUT/gif-ffmpeg" "$OUT/ffmpeg.gif" "$(psnr "$OUT/ffmpeg.gif" fps=15)"
