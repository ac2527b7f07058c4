#!/usr/bin/env bash
# Installs what is missing, builds, fetches the display font and starts
# Tessary with any arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
bash scripts/fetch-fonts.sh build
exec ./build/tessary "$@"
