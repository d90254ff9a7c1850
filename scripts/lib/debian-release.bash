# The Debian release this machine runs, for the few packages whose names differ between
# releases. Debian 12 (bookworm) and 13 (trixie) are the ones EMRA is tried on; a release
# without a number (testing, unstable) counts as the newest.
#
#   debian_release_major   12, 13, ...; 99 when /etc/os-release gives no number

debian_release_major() {
  local id=""
  [ -r /etc/os-release ] && id=$(. /etc/os-release && echo "${VERSION_ID:-}")
  case "$id" in
    "" | *[!0-9]*) echo 99 ;;
    *) echo "$id" ;;
  esac
}
