# The small LV2 UI host (tests/host/shim/ui_host.c) built into $work/ui_host, on a private
# Xvfb screen of its own; on exit every process in `pids` is stopped and $work removed.
# Source after common.bash and servers.bash.
#
#   start_ui_host_screen   builds the host and starts the screen (exports DISPLAY)
start_ui_host_screen() {
  : "${EMRA_SOURCE:?EMRA_SOURCE must name the source tree}"
  cc -std=c11 -O1 -Wall -Werror -o "$work/ui_host" "$EMRA_SOURCE/tests/host/shim/ui_host.c" -ldl -lX11 -lm \
    || fail "cannot build the small UI host"
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null; rm -rf "$work"' EXIT
  start_xvfb xvfb_pid 1600x900x24
  pids+=("$xvfb_pid")
}
