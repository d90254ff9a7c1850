# A freshly bootstrapped Debian system in a folder, for the checks that run the project
# inside one (run as root; needs debian-mirror.bash):
#
#   fresh_root_bootstrap RELEASE ROOT LOG   debootstrap --variant=minbase RELEASE into ROOT
#                  (git, ca-certificates and sudo added) from the archive this machine's apt
#                  uses, its apt pointed at that archive through a mirror list as on Debian's
#                  cloud images, the host's resolver and its own name in /etc/hosts
#   fresh_root_enter ROOT     (in a mount namespace of its own: unshare --mount) mounts
#                  /proc, /sys, the host's /dev and a private /dev/shm inside ROOT, gone
#                  with the namespace

# Never the machine's own root: every path below is inside ROOT.
fresh_root_check() {
  case "$1" in "" | / | //*) echo "fresh-root: no system folder given" >&2; return 1 ;; esac
}

fresh_root_bootstrap() {
  local release=$1 root=$2 log=$3 mirror
  fresh_root_check "$root" || return 1
  command -v debootstrap >/dev/null || {
    apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap >/dev/null
  } || { echo "cannot install debootstrap" >&2; return 1; }
  [ -e "/usr/share/debootstrap/scripts/$release" ] \
    || { echo "this debootstrap does not know $release; a newer debootstrap package does" >&2; return 1; }
  mirror=$(debian_mirror_http) || { echo "the apt sources name no network Debian archive to bootstrap from" >&2; return 1; }
  debootstrap --variant=minbase --include=git,ca-certificates,sudo "$release" "$root" "$mirror" >"$log" 2>&1 \
    || { tail -20 "$log" >&2; echo "debootstrap failed" >&2; return 1; }
  mkdir -p "$root/etc/apt/mirrors"
  echo "$mirror" >"$root/etc/apt/mirrors/debian.list"
  rm -f "$root/etc/apt/sources.list"
  cat >"$root/etc/apt/sources.list.d/debian.sources" <<SOURCES
Types: deb
URIs: mirror+file:///etc/apt/mirrors/debian.list
Suites: $release $release-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$(hostname)" >"$root/etc/hosts"
}

fresh_root_enter() {
  local root=$1
  fresh_root_check "$root" || return 1
  mount -t proc proc "$root/proc"
  mount -t sysfs -o ro sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
}
