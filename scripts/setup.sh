#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test Pixlore:
# the system packages (apt) and the page's packages (npm ci). Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

APT_PACKAGES=(
  build-essential cmake pkg-config
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev nlohmann-json3-dev
  libturbojpeg0-dev libexif-dev libpng-dev
  libgtest-dev webkit2gtk-driver xvfb xauth xdotool
  fonts-noto-color-emoji
  imagemagick libimage-exiftool-perl
)

missing=()
for pkg in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! command -v node >/dev/null || [ "$(node -p 'process.versions.node.split(".")[0]')" -lt 20 ]; then
  echo "setup: Node.js 20 or newer is required (found: $(node -v 2>/dev/null || echo none))" >&2
  exit 1
fi
# Vite 8 needs npm 11; some images still ship npm 10.
if [ "$(npm -v | cut -d. -f1)" -lt 11 ]; then
  echo "setup: upgrading npm to 11"
  $SUDO npm install -g npm@11 --no-audit --no-fund
fi

if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund
fi
