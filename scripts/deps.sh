#!/usr/bin/env bash
# Installs the Debian 12 packages Quorvel builds, runs and tests with.
# Idempotent: quiet and quick when everything is already present.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

BUILD_PKGS=(cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins qcoro-qt6-dev qt6-translations-l10n
  libxcb1-dev libxcb-shm0-dev libxcb-xtest0-dev libxcb-randr0-dev libxcb-keysyms1-dev
  libxcb-xfixes0-dev libxcb-xinput-dev libxcb-ewmh-dev libxcb-icccm4-dev libx11-dev
  libxcb-shape0-dev libxcb-xkb-dev libxcb-render0-dev libxkbcommon-x11-dev libxcb-damage0-dev
  libtesseract-dev libleptonica-dev tesseract-ocr-eng tesseract-ocr-chi-sim tesseract-ocr-chi-tra
  tesseract-ocr-jpn tesseract-ocr-kor
  libsecret-1-dev libssl-dev zlib1g-dev libxkbcommon-dev libfontconfig-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev libpulse-dev
  fonts-noto-cjk fonts-material-design-icons-iconfont)
TEST_PKGS=(libgtest-dev libbenchmark-dev xvfb xauth xdotool openbox trayer xclip x11-utils
  x11-xserver-utils dbus gnome-keyring at-spi2-core python3-pyatspi xcompmgr
  ffmpeg pulseaudio pulseaudio-utils xkb-data time imagemagick tesseract-ocr)

# libFuzzer targets: clang with its sanitizer runtimes.
FUZZ_PKGS=(clang-14 libclang-rt-14-dev)
# cpack's Debian generator reads library dependencies with dpkg-shlibdeps.
PACKAGING_PKGS=(dpkg-dev file)

want=("${BUILD_PKGS[@]}")
for arg in "$@"; do
  case "$arg" in
    --with-tests) want+=("${TEST_PKGS[@]}") ;;
    --with-packaging) want+=("${PACKAGING_PKGS[@]}") ;;
    --with-fuzzing) want+=("${FUZZ_PKGS[@]}") ;;
    *) echo "deps.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing ${#missing[@]} packages: ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
