#!/usr/bin/env bash
# The README's two commands on a really fresh Debian 12. Bootstraps a minimal system
# (debootstrap --variant=minbase bookworm, from the archive this machine's apt uses) into
# a scratch folder with only git, ca-certificates and sudo added, points its apt at that
# archive through a mirror list as Debian's cloud images do, clones the committed HEAD of
# this repository into /root/emra there and runs scripts/setup.sh, then scripts/test.sh,
# as root with an empty environment (env -i, chroot; no DISPLAY). Last it checks that the
# test run left nothing behind outside the clone's build folder (/tmp, /var/tmp, /dev/shm,
# the home folder) and no process running. A long check run by hand (about 10 minutes on
# 6 processors, 2 GB in the scratch folder, 300 MB downloaded), not part of the suite.
#
# usage: scripts/fresh-debian-check.sh [-j N] [--keep] [SCRATCH]
#   -j N     run the fresh system on N processors (what nproc says there); default all
#   --keep   keep the scratch folder after a pass (it is always kept after a failure)
#   SCRATCH  default: build-fresh-debian/ in the repository; emptied first
# Needs root (uses sudo otherwise) and the network. Logs: SCRATCH/{debootstrap,setup,test}.log
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cpus="" keep=0 scratch="$repo/build-fresh-debian"
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -j) cpus=${2:?-j needs a number}; shift 2 ;;
    --keep) keep=1; shift ;;
    -*) echo "fresh-debian-check: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) scratch=$1; shift ;;
  esac
done
source "$repo/scripts/lib/env.bash"
if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" ${cpus:+-j "$cpus"} $([ "$keep" = 1 ] && echo --keep) "$scratch"
fi
source "$repo/scripts/lib/debian-mirror.bash"
say() { echo "fresh-debian-check: $*"; }
die() { say "FAILED: $*" >&2; exit 1; }

command -v debootstrap >/dev/null || {
  apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap >/dev/null
} || die "cannot install debootstrap"
mirror=$(debian_mirror_http) || die "the apt sources name no network Debian archive to bootstrap from"
head=$(git -C "$repo" rev-parse HEAD)
[ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ] \
  || say "note: uncommitted changes are not part of the check; it runs the committed HEAD $head"

mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
root="$scratch/root"
# Nothing may still be mounted below the scratch folder before it is emptied.
! grep -q " $scratch/" /proc/mounts || die "something is still mounted below $scratch"
rm -rf "$root" "$scratch"/*.log
git -C "$repo" bundle create "$scratch/emra.bundle" HEAD 2>/dev/null

say "bootstrapping Debian 12 (minbase) into $root"
start=$SECONDS
debootstrap --variant=minbase --include=git,ca-certificates,sudo bookworm "$root" "$mirror" \
  >"$scratch/debootstrap.log" 2>&1 || { tail -20 "$scratch/debootstrap.log" >&2; die "debootstrap"; }
say "bootstrapped in $((SECONDS - start)) s, $(du -sh "$root" | cut -f1)"

# apt as on Debian's cloud images: a deb822 source whose URI is a mirror list.
mkdir -p "$root/etc/apt/mirrors"
echo "$mirror" >"$root/etc/apt/mirrors/debian.list"
rm -f "$root/etc/apt/sources.list"
cat >"$root/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: mirror+file:///etc/apt/mirrors/debian.list
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
mv "$scratch/emra.bundle" "$root/root/emra.bundle"
# CI lays the project's shared folder (the validator's source among it) read-only beside the
# clone; so does this check, when this repository has one beside it.
if [ -d "$repo/../shared" ]; then
  cp -r "$repo/../shared" "$root/root/shared"
  chmod -R a-w "$root/root/shared"
fi

# Inside the fresh system, in a mount namespace of its own: /proc, /sys, the host's /dev
# and a private /dev/shm (so JACK's files are seen there and nowhere else) are mounted
# for the run and gone with it.
inside=$(cat <<'EOF'
set -euo pipefail
root=$1; head=$2; scratch=$3; cpus=$4
mount -t proc proc "$root/proc"
mount -t sysfs -o ro sysfs "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
trap 'umount -R "$root/dev" "$root/sys" "$root/proc" 2>/dev/null || true' EXIT
pin=()
[ -z "$cpus" ] || pin=(taskset -c "0-$((cpus - 1))")
in_root() { "${pin[@]}" env -i /usr/sbin/chroot "$root" /bin/bash -c "$1"; }
leftovers() { in_root 'find /tmp /var/tmp /dev/shm /root -mindepth 1 -maxdepth 4 -not -path "/root/emra*" -not -path "/root/shared*" | sort'; }

in_root "git clone -q /root/emra.bundle /root/emra 2>/dev/null && rm /root/emra.bundle && git -C /root/emra rev-parse HEAD" \
  | grep -qx "$head" || { echo "fresh-debian-check: FAILED: the clone is not at $head" >&2; exit 1; }
for step in setup test; do
  # A booted Debian has the X socket folder (systemd-tmpfiles makes it); a bare chroot not.
  [ "$step" != test ] || { install -d -m 1777 "$root/tmp/.X11-unix" && leftovers >"$scratch/before-test.txt"; }
  echo "fresh-debian-check: scripts/$step.sh (log: $scratch/$step.log)"
  start=$SECONDS
  in_root "cd /root/emra && scripts/$step.sh" >"$scratch/$step.log" 2>&1 \
    || { tail -40 "$scratch/$step.log" >&2; echo "fresh-debian-check: FAILED: scripts/$step.sh" >&2; exit 1; }
  echo "fresh-debian-check: scripts/$step.sh passed in $(((SECONDS - start) / 60)) min"
done
leftovers >"$scratch/after-test.txt"
# In the clone, only the (ignored) build folder may have appeared.
in_root 'git -C /root/emra status --porcelain --ignored | grep -vx "!! build/"' | sed 's/^/> \/root\/emra: /' \
  >>"$scratch/after-test.txt" || true
running=()
for p in /proc/[0-9]*; do
  [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && running+=("${p#/proc/}")
done
status=0
if ! diff "$scratch/before-test.txt" "$scratch/after-test.txt" >"$scratch/leftovers.txt"; then
  echo "fresh-debian-check: FAILED: the test run left files behind:" >&2
  grep '^>' "$scratch/leftovers.txt" >&2
  status=1
fi
if [ ${#running[@]} -gt 0 ]; then
  echo "fresh-debian-check: FAILED: processes still running after the tests:" >&2
  ps -o pid,args -p "${running[@]}" >&2 || true
  kill "${running[@]}" 2>/dev/null || true
  status=1
fi
echo "fresh-debian-check: disk: system with dependencies $(du -shx --exclude=root/emra "$root" | cut -f1)," \
     "clone with build $(du -shx "$root/root/emra" | cut -f1), build folder $(du -shx "$root/root/emra/build" | cut -f1)"
exit $status
EOF
)
unshare --mount --propagation private bash -c "$inside" inside "$root" "$head" "$scratch" "$cpus" \
  || die "see the logs in $scratch"
say "PASSED: setup.sh and test.sh on a fresh Debian 12 (commit ${head:0:12}); nothing left behind"
if [ "$keep" = 0 ]; then rm -rf "$root"; fi
