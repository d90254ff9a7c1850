# The scratch folder of a long check, so that nothing a host writes stays behind: a scratch
# home in it (HOME, every XDG folder, the runtime folder) and TMPDIR; on exit every process
# listed in `pids` is stopped and waited for, what the check's JACK server left in /dev/shm
# is cleaned up, and the folder goes (tests/host/lib/scratch-host.bash, as the suite's host
# tests use it). Source after built-bundle.bash.
#
#   scratch_session [SERVER]   makes $work and the scratch home; SERVER names the check's JACK
#                              server, when it runs one
#   stop_process PIDVAR        stops the process whose pid the variable PIDVAR holds before the
#                              end, waits for it, takes it off `pids` and empties PIDVAR
source "$root/tests/host/lib/scratch-host.bash"

scratch_session() {
  work=$(mktemp -d)
  scratch_host_begin "$work" "${1:-}"
  export TMPDIR="$work/tmp"
  mkdir -p "$TMPDIR"
}

stop_process() {
  local pid=${!1} p kept=()
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  for p in "${pids[@]}"; do [ "$p" = "$pid" ] || kept+=("$p"); done
  pids=("${kept[@]}")
  printf -v "$1" '%s' ""
}
