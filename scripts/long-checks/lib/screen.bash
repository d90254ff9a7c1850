# The private X screen of a long check and pictures of it (tests/host/lib/servers.bash starts
# the server). Source after scratch-session.bash.
#
#   start_screen   Xvfb at 1920x1080x24 on a free display, stopped on exit; exports DISPLAY
#   shot NAME      a picture of the screen, $EMRA_SCREENSHOTS/${shot_prefix}NAME.png, when
#                  EMRA_SCREENSHOTS names a folder (shot_prefix is empty unless the check sets it)
#   fail MESSAGE   ends the check with FAIL: MESSAGE, after a picture named "failed"
source "$root/tests/host/lib/servers.bash"
shot_prefix=${shot_prefix:-}

start_screen() {
  start_xvfb xvfb_pid 1920x1080x24
  pids+=("$xvfb_pid")
}

shot() { [ -z "${EMRA_SCREENSHOTS:-}" ] || { mkdir -p "$EMRA_SCREENSHOTS" && import -window root "$EMRA_SCREENSHOTS/$shot_prefix$1.png"; }; }

fail() {
  shot failed 2>/dev/null || true
  echo "FAIL: $*" >&2
  exit 1
}
