# Whether a Debian package is installed for the architecture meant. A bare name given to
# dpkg-query matches the package of every architecture, so with the arm64 development
# packages beside the native ones (scripts/build-arm64.sh) liblilv-dev:arm64 would pass for
# the native liblilv-dev, which the x86 build needs.
#
#   package_installed NAME        installed for this machine's architecture (or as "all")
#   package_installed NAME:ARCH   installed for ARCH
packages_native=$(dpkg --print-architecture)
package_installed() {
  local name=${1%%:*} arch=${1#*:}
  [ "$arch" != "$1" ] || arch=$packages_native
  dpkg-query -W -f='${Architecture} ${Status}\n' "$name" 2>/dev/null | grep -Eq "^($arch|all) install ok installed$"
}
