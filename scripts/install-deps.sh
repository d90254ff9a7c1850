#!/usr/bin/env bash
# Installs everything EMRA needs to build, test and render on Debian 12 (run as root,
# or as a user with sudo). JUCE 8 itself is fetched into the build folder by CMake.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git ca-certificates patch
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
  libfreetype-dev libfontconfig1-dev fonts-dejavu-core
  lv2-dev sordi liblilv-dev lilv-utils libsndfile1-dev sox
  libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick jalv jackd2 python3
)

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
