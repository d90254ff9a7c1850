#!/usr/bin/env bash
# Installs every Debian package EMRA needs to build, test and render, each by name, so a
# fresh machine (minbase) and CI get the same set, on Debian 12 (bookworm) and 13 (trixie)
# alike. Run as root, or as a user with sudo. JUCE 8: on Debian 13 its juce-modules-source
# package; Debian 12 has none, and CMake fetches trixie's into the build folder
# (scripts/fetch-juce.sh).
#
# usage: scripts/install-deps.sh [PACKAGE...]   further packages to install with them
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;; esac
source "$(dirname "$0")/lib/env.bash"
source "$(dirname "$0")/lib/debian-release.bash"
source "$(dirname "$0")/lib/debian-packages.bash"

packages=(
  # compilers and build tools; patch applies the JUCE fixes in cmake/juce-patches
  build-essential cmake pkg-config git ca-certificates patch
  # headers JUCE's graphics and X11 code include (Debian's JUCE uses the system's JPEG, PNG
  # and zlib instead of its own copies)
  libx11-dev libxext-dev libxrender-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
  libfreetype-dev libfontconfig1-dev libjpeg-dev libpng-dev zlib1g-dev fonts-dejavu-core
  # the offline host and the LV2 tools
  lv2-dev sordi liblilv-dev lilv-utils libsndfile1-dev sox
  # tests and benchmarks
  libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick jalv jackd2 python3
  # Ardour 7 as a real host; the X test extension the validator clicks the editor with
  ardour libxtst6
  "$@"
)
# Where the releases differ. From Debian 13 on, jack_lsp and jack_connect are in
# jack-example-tools (which jackd2 only recommends), and JUCE 8 is packaged.
if [ "$(debian_release_major)" -ge 13 ]; then
  packages+=(jack-example-tools juce-modules-source)
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root, or install sudo" >&2; exit 1; }
  sudo=(sudo)
fi
missing=()
for p in "${packages[@]}"; do
  package_installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
