#!/usr/bin/env bash
# Fetches the display serif "Newsreader" (TrueType, SIL Open Font License)
# from the npm package @expo-google-fonts/newsreader into <build folder>/Fonts,
# beside the program. Does nothing when the files are there already. Without
# them Tessary still runs and sets display text in DejaVu Serif.
set -euo pipefail
cd "$(dirname "$0")/.."
dest="${1:-build}/Fonts"
if compgen -G "$dest/Newsreader_*.ttf" >/dev/null; then exit 0; fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && npm pack --silent @expo-google-fonts/newsreader >/dev/null 2>&1); then
  echo "fetch-fonts.sh: could not fetch the Newsreader fonts; display text falls back to DejaVu Serif" >&2
  exit 0
fi
tar -xzf "$work"/*.tgz -C "$work"
mkdir -p "$dest"
find "$work/package" -name 'Newsreader_*.ttf' -exec cp {} "$dest/" \;
cp "$work/package/LICENSE_FONT" "$dest/LICENSE_FONT" 2>/dev/null || true
