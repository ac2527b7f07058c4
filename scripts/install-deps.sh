#!/usr/bin/env bash
# Installs the Debian 12 packages Tessary builds and tests with.
# Idempotent, and quiet when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libicu-dev nlohmann-json3-dev libfmt-dev libssl-dev uuid-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3
  libpulse-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  pulseaudio pulseaudio-utils sox espeak-ng ffmpeg
  libtorch-dev libsentencepiece-dev libopenblas0-pthread libopenblas0-openmp
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us
  libcurl4-openssl-dev libcpp-httplib-dev
  libcairo2-dev libpango1.0-dev poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
