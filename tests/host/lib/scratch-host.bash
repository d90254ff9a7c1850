# Keeps a real host's run from leaving anything outside the test's scratch folder. GTK and
# dconf write settings, caches and the recent-files list under HOME and the XDG folders;
# jalv makes an empty /tmp/jalv-XXXXXX folder on every run (the path is fixed in jalv);
# JACK leaves a semaphore file in /dev/shm for each client it served, named after the
# server, and creates its shared registry there (and a metadata store) when no server ran
# before.
#
#   scratch_host_begin WORK SERVER   before jackd and the host start (exports HOME, XDG_*);
#                                    on exit it stops every process listed in `pids`, waits
#                                    for them, cleans up as scratch_host_end and removes WORK
#   scratch_host_end                 after they have stopped

source "$(dirname "${BASH_SOURCE[0]}")/scratch-home.bash"
pids=()
scratch_host_stop() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  scratch_host_end
  rm -rf "$scratch_host_work"
}

scratch_host_begin() {
  scratch_host_work=$1
  scratch_host_server=$2
  trap scratch_host_stop EXIT
  scratch_home "$1"
  scratch_host_jalv_dirs=$(find /tmp -maxdepth 1 -name 'jalv-??????' 2>/dev/null || true)
  scratch_host_registry=0
  [ -e /dev/shm/jack-shm-registry ] || scratch_host_registry=1
}

scratch_host_end() {
  [ -n "${scratch_host_server:-}" ] || return 0
  rm -f /dev/shm/jack_sem.*_"$scratch_host_server"_*
  local d
  for d in $(find /tmp -maxdepth 1 -name 'jalv-??????' -empty 2>/dev/null); do
    grep -qxF "$d" <<<"$scratch_host_jalv_dirs" || rmdir "$d" 2>/dev/null || true
  done
  # The registry goes only if this run made it and no JACK server runs any more, and with
  # it what JACK keeps beside it for the user: the servers' segments, left when one is
  # stopped hard, and the metadata store jalv's port names open.
  if [ "$scratch_host_registry" = 1 ] && ! compgen -G '/dev/shm/jack_*_0' >/dev/null; then
    rm -f /dev/shm/jack-shm-registry /dev/shm/jack-"$(id -u)"-*
    rm -rf /dev/shm/jack_db-"$(id -u)"
  fi
}
