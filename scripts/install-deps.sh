#!/usr/bin/env bash
# Installs every Debian package the viewer needs to build, run and test.
# Does nothing (quickly) when all of them are present already.
set -euo pipefail

packages=(
  # compiler and build tools
  g++ cmake ninja-build make pkg-config clang-format
  # Qt 6: widgets, SVG, tests, platform plugins (xcb, offscreen) and image plugins
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins qt6-image-formats-plugins
  # metafile parsers, run in the viewer's helper process
  libwmf-dev libemf2svg-dev
  # the helper's importer for the EMF files libemf2svg collapses (optional when running)
  inkscape
  # fonts for the banners and the controls
  fonts-dejavu-core
  # end-to-end tests and the run command: X server, window manager, input and inspection
  xvfb xauth openbox xdotool x11-utils x11-apps
  # the benchmark's reference JPEG decoder
  libjpeg-turbo-progs
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
