#!/usr/bin/env bash
# Proves the README's start path on a fresh Debian 12: a minimal bookworm
# system (debootstrap, cached as a tar under /var/cache/quorvel-fresh) gets a
# clean clone of this checkout's HEAD and runs, with nothing installed first:
#   1. QUORVEL_LAUNCH_TEST=1 bash scripts/start.sh   -> "LAUNCH: bootstrap done", exit 0
#   2. bash scripts/package.sh, apt install of the .deb, and the installed
#      /usr/bin/quorvel booting the same way.
# The display is an Xvfb started here on the host; the chroot reaches it
# through the abstract X socket. Needs root (chroot, mounts).
# On success writes .ci/fresh-start.sha (see .ci/run) unless --no-stamp.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
[ "$(id -u)" -eq 0 ] || { echo "check-fresh-start: needs root (chroot)" >&2; exit 2; }
STAMP=1; [ "${1:-}" = "--no-stamp" ] && STAMP=0

export DEBIAN_FRONTEND=noninteractive
need=()
for p in debootstrap xvfb; do dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || need+=("$p"); done
if [ ${#need[@]} -gt 0 ]; then apt-get update -qq; apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null; fi

CACHE_DIR=${QUORVEL_FRESH_CACHE:-/var/cache/quorvel-fresh}
CACHE=$CACHE_DIR/bookworm-minbase.tar
mkdir -p "$CACHE_DIR"
if [ ! -f "$CACHE" ]; then
  MIRROR=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  [ -n "$MIRROR" ] || MIRROR=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
  [ -n "$MIRROR" ] || MIRROR=http://deb.debian.org/debian
  tmp=$(mktemp -d "$CACHE_DIR/boot.XXXXXX")
  echo "check-fresh-start: debootstrap bookworm from $MIRROR"
  debootstrap --variant=minbase bookworm "$tmp" "$MIRROR" >"$CACHE_DIR/debootstrap.log" 2>&1 \
    || { echo "check-fresh-start: debootstrap failed (log: $CACHE_DIR/debootstrap.log)" >&2; rm -rf "$tmp"; exit 2; }
  tar -C "$tmp" -cf "$CACHE.part" . && mv "$CACHE.part" "$CACHE"
  rm -rf "$tmp"
fi

R=$(mktemp -d /tmp/quorvel-fresh.XXXXXX)
LOG=${QUORVEL_FRESH_LOG:-$R.log}
mounts=(); PIDS=()
cleanup() {
  local i
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for ((i=${#mounts[@]}-1; i>=0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
  rm -rf "$R"
}
trap cleanup EXIT
tar -C "$R" -xf "$CACHE"
git clone -q "$ROOT" "$R/src"
git -C "$R/src" checkout -q "$(git -C "$ROOT" rev-parse HEAD)"
cp /etc/resolv.conf "$R/etc/resolv.conf" 2>/dev/null || true
m() { mount "$@" && mounts+=("${@: -1}"); }
m -t proc proc "$R/proc"; m -t sysfs sys "$R/sys"; m --bind /dev "$R/dev"; m --bind /dev/pts "$R/dev/pts"
mkdir -p "$R/dev/shm"; m -t tmpfs -o mode=1777 shm "$R/dev/shm"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$R/.display" 2>/dev/null & PIDS+=($!)
for _ in $(seq 100); do [ -s "$R/.display" ] && break; sleep 0.1; done
DISP=":$(cat "$R/.display")"

# Inside: a newcomer's commands, then the package's binary. A minimal system has
# no session bus; the app copes (no keyring, no tray host) and still boots.
inner='set -eu
cd /src
out=$(QUORVEL_LAUNCH_TEST=1 bash scripts/start.sh 2>&1) || { echo "$out"; echo "start.sh failed"; exit 1; }
echo "$out" | tail -n 5
echo "$out" | grep -qx "LAUNCH: bootstrap done" || { echo "start.sh: no launch line"; exit 1; }
deb=$(bash scripts/package.sh | tail -n 1)
apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
out=$(QUORVEL_LAUNCH_TEST=1 OMP_THREAD_LIMIT=1 /usr/bin/quorvel 2>&1) || { echo "$out"; echo "installed quorvel failed"; exit 1; }
echo "$out" | grep -qx "LAUNCH: bootstrap done" || { echo "installed quorvel: no launch line"; exit 1; }
echo "FRESH: start path and package ok"'
SECONDS=0
rc=0
chroot "$R" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  TERM=dumb LANG=C.UTF-8 DISPLAY="$DISP" /bin/bash -c "$inner" >"$LOG" 2>&1 || rc=$?
tail -n 8 "$LOG"
echo "check-fresh-start: exit $rc after ${SECONDS}s (log: $LOG)"
if [ $rc -eq 0 ] && [ $STAMP -eq 1 ]; then bash .ci/fresh-start-hash.sh > .ci/fresh-start.sha; fi
exit $rc
