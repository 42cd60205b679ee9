#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs every Debian package the viewer needs to build, run and test.
# Does nothing (quickly) when all of them are present already.
set -euo pipefail

packages=(
  # compiler and build tools; git lists the sources for the format check
  g++ cmake ninja-build make pkg-config git
  # lld links the viewer with its start-up code together; valgrind (callgrind) finds that code
  # (scripts/startup-order.sh)
  lld valgrind
  # format check and static analysis (scripts/format.sh, scripts/tidy.sh)
  clang-format clang-tidy
  # the fuzz targets (tests/fuzz): clang with libFuzzer and the sanitizers' runtimes, and the
  # symbolizer for their reports
  clang libclang-rt-14-dev llvm
  # Qt 6: widgets, SVG, tests, platform plugins (xcb, offscreen) and image plugins
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins qt6-image-formats-plugins
  # the Wayland platform plugin, for a Wayland session
  qt6-wayland
  # libjpeg-turbo, which decodes large JPEGs straight into the screen's pixel format
  libjpeg62-turbo-dev
  # giflib, which reads the structure of GIF files (the viewer decodes their LZW data itself)
  # and writes the benchmark's test GIF
  libgif-dev
  # the frame estimate of a WMF without a placeable header, in the viewer's helper process
  libwmf-dev
  # fonts for the banners and the controls; the dialogs' narrower sans serif
  fonts-dejavu-core fonts-liberation2
  # the glyphs metafiles' text asks for: Wingdings' pictographs, Chinese and Japanese, and a
  # Symbol-encoded face (the player's symbol-font test draws with it)
  fonts-symbola fonts-wqy-zenhei fonts-urw-base35
  # end-to-end tests and the run command: X server, window manager, input and inspection
  xvfb xauth openbox xdotool x11-utils x11-apps
  # validators of the installed desktop entry, metainfo and file types
  desktop-file-utils appstream xdg-utils
  # `make deb`: the package's library dependencies (dpkg-shlibdeps) and its checker
  dpkg-dev lintian
  # the benchmark's reference JPEG decoder, and Pillow, its reference GIF and BMP decoder
  libjpeg-turbo-progs python3-pil
  # the desktop's own tools that the tests check against: gio's trash (through gvfs, on a
  # private session bus), trash-cli, and xclip as the other program on the clipboard
  libglib2.0-bin gvfs dbus-daemon trash-cli xclip
  # the launcher hands files and folders to xdg-open
  xdg-utils
  # the wallpaper of a bare X11 session is drawn through xcb
  libxcb1-dev
  # the tray tests' XEmbed tray host, and xsetroot and friends on the test X server
  trayer x11-xserver-utils
  # the desktops' own wallpaper settings, read back by the tests: gsettings with the GNOME,
  # Cinnamon and MATE schemas, Xfce's xfconfd on a private D-Bus session
  # (xfconf only recommends the library its tools are linked with)
  gsettings-desktop-schemas cinnamon-desktop-data mate-desktop-common xfconf
  libxfconf-0-3 dbus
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
# Another apt (a fresh machine's first updates, a second make) may hold the lock: wait for it.
apt=("${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600)
if ! "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; then
  "${apt[@]}" update
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
fi
