# Finding a host's windows on the check's screen.
#
#   wait_window SECONDS SEARCH...   waits up to SECONDS for a window that `xdotool search
#                                   SEARCH...` finds (e.g. --name '^Title$'); prints its id
wait_window() {
  local seconds=$1 id _
  shift
  for _ in $(seq $((seconds * 5))); do
    id=$(xdotool search "$@" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
