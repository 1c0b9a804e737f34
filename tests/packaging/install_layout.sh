#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what the desktop needs.
set -euo pipefail
build=$1
prefix=$(mktemp -d /tmp/quorvel-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "install_layout: $*" >&2; exit 1; }
[ -x "$prefix/bin/quorvel" ] || fail "bin/quorvel missing"
entry="$prefix/share/applications/quorvel.desktop"
[ -f "$entry" ] || fail "desktop entry missing"
grep -qx 'Exec=quorvel %U' "$entry" || fail "Exec line"
grep -qx 'MimeType=x-scheme-handler/quorvel;image/png;image/jpeg;image/tiff;' "$entry" || fail "MimeType line"
grep -qx 'Icon=quorvel' "$entry" || fail "Icon line"
[ -s "$prefix/share/icons/hicolor/scalable/apps/quorvel.svg" ] || fail "icon missing"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
echo "install_layout: ok"
