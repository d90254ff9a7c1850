# Starts a private Xvfb server on a free display number unless a display is already given;
# on exit stops it and waits until it has gone, so its socket and lock file go with it.
if [ -z "${DISPLAY:-}" ]; then
  xvfb_display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$xvfb_display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$xvfb_display_file"' EXIT
  for _ in $(seq 100); do [ -s "$xvfb_display_file" ] && break; sleep 0.1; done
  [ -s "$xvfb_display_file" ] || { echo "xvfb: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$xvfb_display_file" | tr -dc '0-9')"
fi
