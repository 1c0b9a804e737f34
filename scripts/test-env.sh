#!/usr/bin/env bash
# A private desktop for the tests: Xvfb on a free display, openbox, a tray host,
# a session bus with an unlocked gnome-keyring, the accessibility bus, a PulseAudio server. Runs the given command inside
# it and stops everything by PID afterwards.  Usage: bash scripts/test-env.sh <command...>
set -euo pipefail

WORK=$(mktemp -d /tmp/quorvel-env.XXXXXX)
export WORK
# openbox, the keyring and the app write below HOME: keep that out of the real one.
export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p -m 700 "$HOME" "$XDG_RUNTIME_DIR"
PIDS=()
cleanup() {
  local i
  for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
  for ((i=${#PIDS[@]}-1; i>=0; i--)); do wait "${PIDS[i]}" 2>/dev/null || true; done
  if [ -n "${QUORVEL_KEEP_ENV_LOGS:-}" ]; then echo "test-env: logs kept in $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
waitfor() {
  local n=0
  until eval "$1" >/dev/null 2>&1; do
    n=$((n+1)); [ $n -gt 200 ] && { echo "test-env: timeout: $1" >&2; return 1; }; sleep 0.05
  done
}

Xvfb -displayfd 3 -screen 0 "${QUORVEL_TEST_SCREEN:-1920x1080x24}" -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" & PIDS+=($!)
waitfor "[ -s '$WORK/display' ]"
export DISPLAY=":$(cat "$WORK/display")"
unset WAYLAND_DISPLAY
# The private desktop is an X11 session whatever the developer's own one is.
export XDG_SESSION_TYPE=x11
# The stock configuration, whatever HOME holds: its Alt+button and Alt+wheel
# bindings are what the pin tests must live with.
openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >"$WORK/openbox.log" 2>&1 & PIDS+=($!)
waitfor "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"
trayer --edge top --align right --widthtype request --height 32 --SetDockType true --transparent false \
  >"$WORK/trayer.log" 2>&1 & PIDS+=($!)
waitfor "xdotool search --class trayer"

dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$WORK/bus" 2>"$WORK/dbus.log" & PIDS+=($!)
waitfor "[ -s '$WORK/bus' ]"
export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$WORK/bus")"
printf 'ci-password' | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >"$WORK/gkd.env" 2>"$WORK/gkd.log" & PIDS+=($!)
waitfor "dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q 'boolean true'"

# The accessibility bus, so end-to-end tests can find controls by name over
# AT-SPI (apps started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 register on it).
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/atspi.log" 2>&1 & PIDS+=($!)
waitfor "dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q 'boolean true'"

# Audio for the recording tests: a null sink as default output with a 440 Hz
# sine playing into it (the "system audio"), and an 880 Hz sine source as the
# default input (the "microphone").
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --load=module-native-protocol-unix \
  --load="module-null-sink sink_name=ci_sink" --load="module-sine sink=ci_sink frequency=440" \
  --load="module-sine-source source_name=ci_mic rate=48000 frequency=880" \
  --log-target=stderr 2>"$WORK/pulse.log" & PIDS+=($!)
waitfor "pactl info"
pactl set-default-sink ci_sink >/dev/null && pactl set-default-source ci_mic >/dev/null

# Tesseract's OpenMP oversubscribes small machines; libgomp reads this at load.
export OMP_THREAD_LIMIT=1
echo "test-env: DISPLAY=$DISPLAY ready"
rc=0; "$@" || rc=$?
exit $rc
