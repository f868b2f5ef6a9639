#!/usr/bin/env bash
# Installs what building, running and testing Quirovana needs on Debian 12.
# Idempotent: apt-get update runs only when a package is actually missing.
set -euo pipefail

PACKAGES=(
  # build tools
  build-essential cmake ninja-build pkg-config
  # native libraries
  libsqlite3-dev nlohmann-json3-dev libsodium-dev libssl-dev
  libwebkit2gtk-4.1-dev libgtk-3-dev
  libvips-dev libpng-dev libwebp-dev libzip-dev zlib1g-dev libcurl4-openssl-dev libbrotli-dev
  libdeflate-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # embedding, page build, end-to-end runs
  brotli nodejs npm webkit2gtk-driver xvfb xauth imagemagick zip curl poppler-utils sqlite3 python3
  # the page's texts carry emoji ("Hoje! 🎉🎂")
  fonts-noto-color-emoji
  libx11-dev
  # the frame benchmark: real input and the screen's pixels and damage
  libxtst-dev libxdamage-dev libxext-dev
  # real input in the end-to-end tests: a small window manager beside Xvfb
  openbox
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    # node may come from outside Debian's packages; accept a working one
    if [[ "$p" == nodejs || "$p" == npm ]] && command -v "${p/nodejs/node}" >/dev/null 2>&1; then
      continue
    fi
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi
