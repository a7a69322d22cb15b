#!/usr/bin/env bash
# Installs the Debian packages Ferrovox needs when they are missing.
#   scripts/install-deps.sh run    - what the game needs to build and run
#   scripts/install-deps.sh package - plus what make deb needs (dpkg-shlibdeps) and the
#                                     relay the meeting service runs (coturn)
#   scripts/install-deps.sh test   - plus what the tests need
set -euo pipefail
mode=${1:-run}
packages=(build-essential cmake pkg-config ccache liballegro4-dev libx11-dev libenet-dev libgif-dev
          libnice-dev nettle-dev libsodium-dev libsqlite3-dev libpq-dev libmicrohttpd-dev gettext)
if [ "$mode" = test ]; then
  packages+=(libgtest-dev libbenchmark-dev clang clang-format libclang-rt-14-dev xvfb xdotool x11-utils
             imagemagick alsa-utils sox python3 libx11-dev
             desktop-file-utils appstream man-db lintian dpkg-dev coturn openssl strace
             nftables iproute2 postgresql chromium)
elif [ "$mode" = package ]; then
  packages+=(dpkg-dev coturn)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
