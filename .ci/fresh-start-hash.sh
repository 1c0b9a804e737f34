#!/usr/bin/env bash
# One hash over everything that decides how a fresh machine installs and
# builds the app: the scripts, the packaging, and every CMake file.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -s -- scripts packaging cmake '*CMakeLists.txt' | sha256sum | cut -d' ' -f1
