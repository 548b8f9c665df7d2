#!/usr/bin/env bash
# Installs whatever a fresh Debian 12 machine lacks to build and test the project.
# Packages that are already installed are skipped; nothing is installed when all are there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev libmpfr-dev libgmp-dev
  libcli11-dev zlib1g-dev libz-mingw-w64-dev time
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 fonts-wine xvfb xauth xdotool imagemagick x11-utils openbox
  libgl1-mesa-dri libglx-mesa0
  clang libclang-rt-14-dev
  nsis zip unzip
  libopenmpi-dev openmpi-bin ffmpeg
  libcpp-httplib-dev chromium
)
# The browser tests' npm (tests/browser/setup.sh): Debian's, unless this machine has Node.js with
# its own npm already.
if ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
