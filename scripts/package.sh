#!/usr/bin/env bash
# Builds the Debian package (build-app/quorvel_<version>_<arch>.deb) from the
# app-only build. Install it with: sudo apt install ./build-app/quorvel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --with-packaging
bash scripts/build-app.sh
cd "${BUILD_DIR:-build-app}"
cpack -G DEB >/dev/null
ls -1 "$PWD"/quorvel_*.deb
