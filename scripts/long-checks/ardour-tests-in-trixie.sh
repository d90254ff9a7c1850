#!/usr/bin/env bash
# The suite's Ardour tests against Debian 13's Ardour 8 (8.12) from a Debian 12 machine:
# runs ctest on a tree already built here inside a debootstrapped Debian 13 (trixie)
# system that holds trixie's ardour and the tools the host tests use. That system is made
# on first use in build-trixie-ardour/root (about 3 minutes, 1.4 GB, 350 MB downloaded) and
# kept for the next run. The repository is bound into it at the same path, so ctest finds
# the build where it was made; /proc, /sys, /dev and a private /dev/shm are mounted for the
# run only, and a private Xvfb gives the tests their screen.
#
# usage: scripts/long-checks/ardour-tests-in-trixie.sh [-R REGEX] [-j N] [--fresh | --remove] [BUILD] [-- CTEST-ARG...]
#   -R REGEX   the tests to run, as ctest -R takes it (default ^host\.ardour)
#   -j N       run N tests at once (default 1)
#   --fresh    make the trixie system anew first; --remove only removes it
#   BUILD      the build folder (default build/), configured and built on this machine
#   CTEST-ARG  further ctest options, e.g. --repeat until-fail:20
# Needs root (uses sudo otherwise) and the network for the first run.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
regex='^host\.ardour' jobs=1 fresh=0 remove=0 build="$repo/build" ctest_args=()
args=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -R) regex=${2:?-R needs a pattern}; shift 2 ;;
    -j) jobs=${2:?-j needs a number}; shift 2 ;;
    --fresh) fresh=1; shift ;;
    --remove) remove=1; shift ;;
    --) shift; ctest_args=("$@"); break ;;
    -*) echo "ardour-tests-in-trixie: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
source "$repo/scripts/lib/env.bash"
[ "$(id -u)" -eq 0 ] || exec sudo "$0" "${args[@]}"
source "$repo/scripts/lib/debian-mirror.bash"
source "$repo/scripts/lib/fresh-root.bash"
say() { echo "ardour-tests-in-trixie: $*"; }
die() { say "FAILED: $*" >&2; exit 1; }

scratch="$repo/build-trixie-ardour"
root="$scratch/root"
! grep -q " $scratch/" /proc/mounts || die "something is still mounted below $scratch"
if [ "$fresh" = 1 ] || [ "$remove" = 1 ]; then rm -rf "$scratch"; fi
[ "$remove" = 0 ] || { say "removed $scratch"; exit 0; }
[ -f "$build/CTestTestfile.cmake" ] || die "no configured build in $build (cmake -S . -B build && cmake --build build)"
build=$(cd "$build" && pwd)
case "$build/" in "$repo"/*) ;; *) die "the build folder must be inside $repo, which is bound into the trixie system" ;; esac

# Ardour, ctest, and what the plug-in, emra-render and the host tests need at run time.
packages=(ardour cmake lilv-utils liblilv-0-0 libsndfile1 sox xvfb xauth x11-utils xdotool imagemagick
  jalv jackd2 jack-example-tools python3 lv2-dev sordi fonts-dejavu-core libfreetype6 libfontconfig1
  libx11-6 libxext6 libxrender1 libxrandr2 libxinerama1 libxcursor1 libxcomposite1 libjpeg62-turbo
  libpng16-16t64 zlib1g)
if [ ! -f "$root/.emra-ready" ]; then
  mkdir -p "$scratch"
  rm -rf "$root"
  say "bootstrapping Debian 13 (trixie, minbase) into $root"
  fresh_root_bootstrap trixie "$root" "$scratch/debootstrap.log" || die "bootstrap"
fi
if [ "$(cat "$root/.emra-ready" 2>/dev/null)" != "${packages[*]}" ]; then
  say "installing ${packages[*]}"
  env -i /usr/sbin/chroot "$root" /bin/bash -c "export PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive
    apt-get update -q && apt-get install -y -q --no-install-recommends ${packages[*]}" >"$scratch/install.log" 2>&1 \
    || { tail -20 "$scratch/install.log" >&2; die "the packages did not install"; }
  echo "${packages[*]}" >"$root/.emra-ready"
fi
say "Ardour in the trixie system: $(chroot "$root" dpkg-query -W -f='${Version}' ardour)"

inside=$(cat <<'EOF'
set -euo pipefail
source "$1/scripts/lib/fresh-root.bash"
repo=$1 root=$2 build=$3 regex=$4 jobs=$5
shift 5
fresh_root_enter "$root"
mkdir -p "$root$repo"
mount --bind "$repo" "$root$repo"
trap 'umount -R "$root$repo" "$root/dev" "$root/sys" "$root/proc" 2>/dev/null || true' EXIT
install -d -m 1777 "$root/tmp/.X11-unix"
missing=$(env -i /usr/sbin/chroot "$root" /bin/bash -c \
  "ldd $build/EMRA_artefacts/Release/LV2/EMRA.lv2/*.so $build/tools/lv2render/emra-render | grep 'not found' || true")
[ -z "$missing" ] || { echo "ardour-tests-in-trixie: FAILED: libraries missing in the trixie system:" "$missing" >&2; exit 1; }
env -i HOME=/root PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin /usr/sbin/chroot "$root" /bin/bash -c \
  "source $repo/scripts/lib/xvfb.bash && ctest --test-dir $build -R '$regex' --parallel $jobs --output-on-failure --timeout 900 $*"
EOF
)
unshare --mount --propagation private bash -c "$inside" inside "$repo" "$root" "$build" "$regex" "$jobs" "${ctest_args[@]}" \
  || die "the tests failed in Debian 13 (the trixie system stays in $root)"
say "PASSED: ctest -R '$regex' with Debian 13's Ardour"
