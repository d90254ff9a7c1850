#!/usr/bin/env bash
# Fetches the JUCE 8 module sources that Debian trixie packages (juce-modules-source
# and juce-modules-source-data) into a build-local folder, without installing them
# system-wide. The trixie suite is reached on the mirror this machine's apt already
# uses; only a temporary apt configuration is written, under the destination folder.
#
#   scripts/fetch-juce.sh DEST      -> DEST/usr/share/juce/modules, DEST/usr/lib/.../cmake/juce
set -euo pipefail

dest=${1:?usage: fetch-juce.sh DEST}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
stamp="$dest/.juce8-ok"
[ -f "$stamp" ] && exit 0

# The first Debian archive URI of the machine's own apt sources (deb822 or one-line form),
# skipping the security archive, whose suite names differ.
mirror_uri() {
  local files=(/etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list)
  local f uri
  for f in "${files[@]}"; do
    [ -r "$f" ] || continue
    case "$f" in
      *.sources) uri=$(awk 'tolower($1)=="uris:" {for (i=2;i<=NF;i++) print $i}' "$f") ;;
      *)         uri=$(awk '$1=="deb" {for (i=2;i<=NF;i++) if ($i ~ /^[a-z+]+:\/\//) {print $i; break}}' "$f") ;;
    esac
    for u in $uri; do
      case "$u" in *security*|*nodesource*|*google*) continue ;; */debian|*/debian/) echo "${u%/}"; return 0 ;; esac
    done
  done
  return 1
}

uri=$(mirror_uri) || { echo "fetch-juce: no Debian mirror found in the apt sources" >&2; exit 1; }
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
apt-get "${opts[@]}" -q update >"$work/update.log" 2>&1 || { cat "$work/update.log" >&2; exit 1; }
cd "$work"
for pkg in juce-modules-source juce-modules-source-data; do
  apt-get "${opts[@]}" -q download "$pkg" >>"$work/download.log" 2>&1 || { cat "$work/download.log" >&2; exit 1; }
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
