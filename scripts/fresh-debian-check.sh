#!/usr/bin/env bash
# The README's two commands on a really fresh Debian 12 (bookworm) or 13 (trixie).
# Bootstraps a minimal system (debootstrap --variant=minbase RELEASE, from the archive this
# machine's apt uses) into a scratch folder with only git, ca-certificates and sudo added,
# points its apt at that archive through a mirror list as Debian's cloud images do, clones
# the committed HEAD of this repository and runs scripts/setup.sh, then scripts/test.sh:
# as root with an empty environment (env -i, chroot; no DISPLAY), or with --user as a user
# with sudo in a login shell of its own (runuser -l). After the set-up, a new login must
# find emra-render. Last it checks that the test run left nothing behind outside the
# clone's build folder (/tmp, /var/tmp, /dev/shm, the home folder) and no process running,
# and prints what the set-up downloaded and installed. A long check run by hand, not part
# of the suite: about 20 minutes a release on 5 processors; 2.6 GB (Debian 12) or 3.2 GB
# (Debian 13) in the scratch folder; 273 MB (plus 7 MB of JUCE) or 403 MB downloaded.
# With --arm64 the fresh system runs the arm64 cross build instead: scripts/build-arm64.sh
# on the clean clone (it installs what it needs; what it downloaded and installed is
# printed), then scripts/install-deps.sh, the x86 bundle and emra-render, and
# scripts/long-checks/arm64-under-emulation.sh --no-build on both builds (the tests under
# emulation, the renders against the x86 build, the instruction mix), and the same check
# that nothing is left behind. (Run again after install-deps.sh, the arm64 build would be
# made anew: on Debian 13 it brings the system's JUCE, a new source tree for the patched
# copy.)
#
# usage: scripts/fresh-debian-check.sh [-j N] [--user] [--keep] [--arm64] RELEASE [SCRATCH]
#   RELEASE  bookworm (Debian 12) or trixie (Debian 13)
#   -j N     run the fresh system on N processors (what nproc says there); default all
#   --user   run the commands as the user "user" (in group sudo, no password asked)
#   --keep   keep the scratch folder after a pass (it is always kept after a failure)
#   --arm64  the arm64 build and its long check instead of the README's two commands
#   SCRATCH  default: build-fresh-RELEASE[-user][-arm64]/ in the repository; emptied first
# Needs root (uses sudo otherwise) and the network. Logs: SCRATCH/{debootstrap,setup,test}.log
# (--arm64: SCRATCH/{debootstrap,build-arm64,x86-build,arm64-check}.log)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cpus="" keep=0 as_user=0 arm64=0 release="" scratch=""
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -j) cpus=${2:?-j needs a number}; shift 2 ;;
    --keep) keep=1; shift ;;
    --user) as_user=1; shift ;;
    --arm64) arm64=1; shift ;;
    -*) echo "fresh-debian-check: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) if [ -z "$release" ]; then release=$1; else scratch=$1; fi; shift ;;
  esac
done
case "$release" in
  bookworm) number=12 ;;
  trixie) number=13 ;;
  *) echo "fresh-debian-check: give the release, bookworm or trixie (see --help)" >&2; exit 2 ;;
esac
suffix=""
[ "$as_user" = 0 ] || suffix=-user
[ "$arm64" = 0 ] || suffix=$suffix-arm64
[ -n "$scratch" ] || scratch="$repo/build-fresh-$release$suffix"
source "$repo/scripts/lib/env.bash"
if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" ${cpus:+-j "$cpus"} $([ "$keep" = 1 ] && echo --keep) $([ "$as_user" = 1 ] && echo --user) \
    $([ "$arm64" = 1 ] && echo --arm64) "$release" "$scratch"
fi
source "$repo/scripts/lib/debian-mirror.bash"
source "$repo/scripts/lib/fresh-root.bash"
who=root
[ "$as_user" = 0 ] || who="a user with sudo"
say() { echo "fresh-debian-check: $*"; }
die() { say "FAILED: $*" >&2; exit 1; }

head=$(git -C "$repo" rev-parse HEAD)
[ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ] \
  || say "note: uncommitted changes are not part of the check; it runs the committed HEAD $head"

mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
root="$scratch/root"
# Nothing may still be mounted below the scratch folder before it is emptied.
! grep -q " $scratch/" /proc/mounts || die "something is still mounted below $scratch"
rm -rf "$root" "$scratch"/*.log "$scratch"/*.txt
git -C "$repo" bundle create "$scratch/emra.bundle" HEAD 2>/dev/null

say "bootstrapping Debian $number ($release, minbase) into $root"
start=$SECONDS
fresh_root_bootstrap "$release" "$root" "$scratch/debootstrap.log" || die "bootstrap"
say "bootstrapped in $((SECONDS - start)) s, $(du -sh "$root" | cut -f1)"

if [ "$as_user" = 1 ]; then
  home=/home/user
  chroot "$root" useradd -m -s /bin/bash -G sudo user
  echo "user ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/user"
  chmod 440 "$root/etc/sudoers.d/user"
else
  home=/root
fi
mv "$scratch/emra.bundle" "$root$home/emra.bundle"
# CI lays the project's shared folder (the validator's source among it) read-only beside the
# clone; so does this check, when this repository has one beside it.
if [ -d "$repo/../shared" ]; then
  cp -r "$repo/../shared" "$root$home/shared"
  chmod -R a-w "$root$home/shared"
fi
[ "$as_user" = 0 ] || chroot "$root" chown -R user:user "$home"

# Inside the fresh system, in a mount namespace of its own: /proc, /sys, the host's /dev
# and a private /dev/shm (so JACK's files are seen there and nowhere else) are mounted
# for the run and gone with it (lib/fresh-root.bash).
inside=$(cat <<'EOF'
set -euo pipefail
root=$1; head=$2; scratch=$3; cpus=$4; as_user=$5; home=$6; arm64=$8
source "$7/scripts/lib/fresh-root.bash"
fresh_root_enter "$root"
trap 'umount -R "$root/dev" "$root/sys" "$root/proc" 2>/dev/null || true' EXIT
pin=()
[ -z "$cpus" ] || pin=(taskset -c "0-$((cpus - 1))")
# A command as root with an empty environment, or as the user in a login shell.
in_root() { "${pin[@]}" env -i /usr/sbin/chroot "$root" /bin/bash -c "$1"; }
as_them() {
  if [ "$as_user" = 1 ]; then "${pin[@]}" env -i /usr/sbin/chroot "$root" /usr/sbin/runuser -l user -c "$1"
  else in_root "$1"; fi
}
# What a new login finds (root's login shell too).
login() {
  if [ "$as_user" = 1 ]; then as_them "$1"; else in_root "exec bash -lc '$1'"; fi
}
leftovers() { in_root "find /tmp /var/tmp /dev/shm $home -mindepth 1 -maxdepth 4 -not -path '$home/emra*' -not -path '$home/shared*' | sort"; }
megabytes() { in_root "du -smx --exclude=$home/emra --exclude=/var/cache/apt / 2>/dev/null | cut -f1"; }
downloaded() { in_root "find /var/cache/apt/archives -name '*.deb' -printf '%s\n' | awk '{s += \$1} END {printf \"%d\", s / 1e6}'"; }

as_them "git clone -q ~/emra.bundle ~/emra 2>/dev/null && rm ~/emra.bundle && git -C ~/emra rev-parse HEAD" \
  | grep -qx "$head" || { echo "fresh-debian-check: FAILED: the clone is not at $head" >&2; exit 1; }
system_before=$(megabytes) downloaded_before=$(downloaded)
# The steps: a name (its log), its command in the clone; the leftovers are looked for from
# the step named in `watched` on, after every package is installed (a package may make
# files in the home, /root/.ssh for one). (cmake run from the empty environment needs the PATH the
# project's scripts give themselves, lib/env.bash.)
if [ "$arm64" = 1 ]; then
  steps=("build-arm64|scripts/build-arm64.sh"
         "x86-build|scripts/install-deps.sh && source scripts/lib/env.bash && \
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build -j \$(nproc) --target EMRA_LV2 emra-render"
         "arm64-check|scripts/long-checks/arm64-under-emulation.sh --no-build -j \$(nproc)")
  watched=arm64-check
else
  steps=("setup|scripts/setup.sh" "test|scripts/test.sh")
  watched=test
fi
for entry in "${steps[@]}"; do
  step=${entry%%|*} command=${entry#*|}
  # A booted Debian has the X socket folder (systemd-tmpfiles makes it); a bare chroot not.
  [ "$step" != "$watched" ] || { install -d -m 1777 "$root/tmp/.X11-unix" && leftovers >"$scratch/before-test.txt"; }
  echo "fresh-debian-check: $command (log: $scratch/$step.log)"
  start=$SECONDS
  as_them "cd ~/emra && $command" >"$scratch/$step.log" 2>&1 \
    || { tail -40 "$scratch/$step.log" >&2; echo "fresh-debian-check: FAILED: $command" >&2; exit 1; }
  echo "fresh-debian-check: $command passed in $(((SECONDS - start) / 60)) min"
  if [ "$step" = build-arm64 ]; then
    echo "fresh-debian-check: the arm64 build downloaded $(($(downloaded) - downloaded_before)) MB of packages and installed" \
         "$(($(megabytes) - system_before)) MB; its last lines:"
    tail -n 3 "$scratch/build-arm64.log" | sed 's/^/  | /'
  fi
  if [ "$step" = arm64-check ]; then
    echo "fresh-debian-check: the long check's figures:"
    grep -E 'peak difference|instructions per sample|^(libEMRA|libm|libmvec|together|scalar maths)|vector maths|tests passed' \
      "$scratch/arm64-check.log" "$scratch/build-arm64.log" | sed 's/^[^:]*://; s/^/  | /' || true
  fi
  if [ "$step" = setup ]; then
    echo "fresh-debian-check: the set-up downloaded $(($(downloaded) - downloaded_before)) MB of packages and installed" \
         "$(($(megabytes) - system_before)) MB; its last lines:"
    tail -n 3 "$scratch/setup.log" | sed 's/^/  | /'
    found=$(login 'command -v emra-render') \
      || { echo "fresh-debian-check: FAILED: a new login does not find emra-render" >&2; exit 1; }
    login 'emra-render --uri' >/dev/null || { echo "fresh-debian-check: FAILED: $found does not run" >&2; exit 1; }
    echo "fresh-debian-check: a new login finds $found"
  fi
done
leftovers >"$scratch/after-test.txt"
# In the clone, only the (ignored) build folder may have appeared (asked as its owner: git
# refuses a repository another user owns).
as_them "git -C ~/emra status --porcelain --ignored" >"$scratch/clone-status.txt" \
  || { echo "fresh-debian-check: FAILED: git cannot read the clone's status" >&2; exit 1; }
grep -vx '!! build/\|!! build-arm64/' "$scratch/clone-status.txt" | sed "s|^|> $home/emra: |" >>"$scratch/after-test.txt" || true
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
echo "fresh-debian-check: disk: system with dependencies $(du -shx --exclude="$home/emra" "$root" | cut -f1)," \
     "clone with its builds $(du -shx "$root$home/emra" | cut -f1)," \
     "$(for b in build build-arm64; do [ ! -d "$root$home/emra/$b" ] || echo "$b/ $(du -shx "$root$home/emra/$b" | cut -f1)"; done | paste -sd, -)"
exit $status
EOF
)
unshare --mount --propagation private bash -c "$inside" inside "$root" "$head" "$scratch" "$cpus" "$as_user" "$home" "$repo" "$arm64" \
  || die "see the logs in $scratch"
what="setup.sh and test.sh"
[ "$arm64" = 0 ] || what="build-arm64.sh and the arm64 long check"
say "PASSED: $what on a fresh Debian $number ($release) as $who (commit ${head:0:12}); nothing left behind"
if [ "$keep" = 0 ]; then rm -rf "$root"; fi
