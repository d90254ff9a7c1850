#!/usr/bin/env bash
# Fetches the JUCE 8 module sources that Debian trixie packages (juce-modules-source
# and juce-modules-source-data) into a build-local folder, without installing them
# system-wide. The trixie suite is reached on the mirror this machine's apt already
# uses (EMRA_DEBIAN_MIRROR=URI names another); only a temporary apt configuration is
# written, under the destination folder. CMake runs it when it finds no JUCE 8.
#
# usage: scripts/fetch-juce.sh DEST   -> DEST/usr/share/juce/modules, DEST/usr/lib/.../cmake/juce
set -euo pipefail

case "${1:-}" in
  -h | --help) sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
  "" | -*) echo "usage: scripts/fetch-juce.sh DEST (see --help)" >&2; exit 2 ;;
esac
source "$(dirname "$0")/lib/debian-mirror.bash"
dest=$1
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
stamp="$dest/.juce8-ok"
[ -f "$stamp" ] && exit 0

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
  - or install JUCE 8 from its release and configure with
        -DJUCE_DIR=\$HOME/juce8/lib/cmake/JUCE-8.x.y   (see the README's "JUCE 8")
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
# version too, since the build needs JUCE 8.
for deb in "$work"/*.deb; do
  ver=$(dpkg-deb -f "$deb" Version)
  case "$ver" in 8.*) ;; *) echo "fetch-juce: $deb is version $ver, not 8.x" >&2; exit 1 ;; esac
  dpkg-deb -x "$deb" "$dest"
done
[ -d "$dest/usr/share/juce/modules/juce_core" ] || { echo "fetch-juce: modules missing after unpack" >&2; exit 1; }
rm -rf "$work"
touch "$stamp"
echo "fetch-juce: JUCE $ver modules in $dest/usr/share/juce/modules"
