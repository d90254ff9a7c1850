#!/usr/bin/env bash
# Fetches the JUCE module sources that Debian trixie packages (juce-modules-source and
# juce-modules-source-data) into a build-local folder, without installing them
# system-wide, and checks that they are JUCE VERSION (the version cmake/Juce8.cmake pins;
# any Debian revision of it). The trixie suite is reached on the mirror this machine's apt
# already uses (EMRA_DEBIAN_MIRROR=URI names another); only a temporary apt configuration
# is written, under the destination folder. CMake runs it when the system has no JUCE of
# that version (Debian 12).
#
# usage: scripts/fetch-juce.sh DEST VERSION
#        -> DEST/usr/share/juce/modules, DEST/usr/lib/<arch>/cmake/JUCE-VERSION
set -euo pipefail

case "${1:-}" in
  -h | --help) sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
  "" | -*) echo "usage: scripts/fetch-juce.sh DEST VERSION (see --help)" >&2; exit 2 ;;
esac
[ $# -eq 2 ] || { echo "usage: scripts/fetch-juce.sh DEST VERSION (see --help)" >&2; exit 2; }
source "$(dirname "$0")/lib/debian-mirror.bash"
dest=$1 want=$2
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
# The stamp names the upstream version fetched; a folder holding another one is fetched anew.
stamp="$dest/.juce-fetched"
[ "$(cat "$stamp" 2>/dev/null)" = "$want" ] && exit 0
# Only what an earlier fetch unpacked is ever removed (a stamp says so); any other usr/ stays.
if [ -f "$stamp" ] || [ -f "$dest/.juce8-ok" ]; then
  rm -rf "$dest/usr" "$dest/.juce8-ok" "$stamp"
elif [ -e "$dest/usr" ]; then
  echo "fetch-juce: $dest/usr exists and was not fetched here; give an empty folder" >&2
  exit 1
fi

# apt reaches the trixie suite on the archive it already uses for this release: any
# http(s) URI and path, or a mirror list (mirror+file:, mirror:), which apt resolves itself.
no_mirror() {
  cat >&2 <<EOM
fetch-juce: $1
  JUCE 8 comes from Debian trixie's juce-modules-source packages, fetched through apt from
  the Debian archive your apt sources already use. Either
  - add a network Debian mirror to the apt sources, e.g. this line in /etc/apt/sources.list:
        deb http://<a Debian mirror>/debian $(debian_mirror_codename) main
  - or name one for this build only: EMRA_DEBIAN_MIRROR=http://<a Debian mirror>/debian
  - or install JUCE $want from its release and configure with
        -DJUCE_DIR=\$HOME/juce8/lib/cmake/JUCE-$want   (see docs/BUILDING.md, "JUCE 8")
EOM
  exit 1
}
uri=$(debian_mirror_uri) || no_mirror "the apt sources name no network Debian archive for $(debian_mirror_codename)"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

work="$dest/apt"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/parts" "$work/prefs"
echo "deb [signed-by=$keyring] $uri trixie main" > "$work/sources.list"
opts=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts="$work/parts"
      -o Dir::Etc::PreferencesParts="$work/prefs"
      -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
      -o Dir::State::Status=/dev/null -o APT::Get::List-Cleanup=0 -o Debug::NoLocking=1)

echo "fetch-juce: reading the trixie package list"
apt-get "${opts[@]}" -q update >"$work/update.log" 2>&1 || { cat "$work/update.log" >&2; no_mirror "apt could not read trixie's package list from $uri"; }
cd "$work"
for pkg in juce-modules-source juce-modules-source-data; do
  apt-get "${opts[@]}" -q download "$pkg" >>"$work/download.log" 2>&1 \
    || { cat "$work/update.log" "$work/download.log" >&2; no_mirror "apt could not fetch $pkg from trixie on $uri"; }
done

# apt-get download has already checked each file against the signed index; check the
# version too: the upstream part of the Debian version (8.0.6 of 1:8.0.6+ds-2) must be VERSION.
for deb in "$work"/*.deb; do
  ver=$(dpkg-deb -f "$deb" Version)
  upstream=${ver#*:}
  upstream=${upstream%%[-+~]*}
  [ "$upstream" = "$want" ] || { echo "fetch-juce: $(basename "$deb") is JUCE $ver, not $want" >&2; rm -rf "$work"; exit 1; }
  dpkg-deb -x "$deb" "$dest"
done
[ -d "$dest/usr/share/juce/modules/juce_core" ] || { echo "fetch-juce: modules missing after unpack" >&2; exit 1; }
rm -rf "$work"
echo "$want" >"$stamp"
echo "fetch-juce: JUCE $ver modules in $dest/usr/share/juce/modules"
