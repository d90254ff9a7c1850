# The installed Audacity on the check's screen, driven through its script pipe
# (mod-script-pipe). The pipe's names are fixed by Audacity (/tmp/audacity_script_pipe.*.UID),
# so one Audacity check runs at a time: the check stops here when they exist. Source after
# scratch_session (the pipes go on exit too, once Audacity has stopped) and screen.bash; the
# check has set uri (the plug-in's URI).
#
#   register_emra            a first start that scans every LV2 plug-in and registers EMRA,
#                            stopped once it has; the pipe is switched on for the next start
#   start_audacity_with_pipe Audacity started again, the pipe open on file descriptors 5 and 6
#   send COMMAND             sends one command and prints its answer, which ends with a
#                            "BatchCommand finished" line
#   make_noise               a second of pink noise on a new stereo track, exported as
#                            $work/noise.wav and selected
# audacity_config is the folder of Audacity's settings, audacity_registry its plug-in registry.
audacity_module=/usr/lib/audacity/modules/mod-script-pipe.so
[ -f "$audacity_module" ] || fail "Audacity's $audacity_module is missing"
to_pipe=/tmp/audacity_script_pipe.to.$(id -u) from_pipe=/tmp/audacity_script_pipe.from.$(id -u)
[ ! -e "$to_pipe" ] || fail "$to_pipe exists: is another Audacity running?"
trap 'exec 5>&- 6<&- 2>/dev/null || true; scratch_host_stop; rm -f "$to_pipe" "$from_pipe"' EXIT
audacity_config="$XDG_CONFIG_HOME/audacity"
audacity_registry="$audacity_config/pluginregistry.cfg"
mkdir -p "$audacity_config"

register_emra() {
  audacity >"$work/scan.log" 2>&1 &
  audacity_pid=$!
  pids+=("$audacity_pid")
  for _ in $(seq 600); do grep -qsF "Path=$uri" "$audacity_registry" && break; sleep 0.2; done
  grep -qsF "Path=$uri" "$audacity_registry" || fail "Audacity did not register EMRA"
  sleep 2
  stop_process audacity_pid
  rm -rf "${TMPDIR:?}"/* # the unsaved project of the stopped run, so no recovery box comes up
  cat >>"$audacity_config/audacity.cfg" <<CFG
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$audacity_module
[ModuleDateTime]
mod-script-pipe=$(date -r "$audacity_module" +%FT%T)
CFG
}

start_audacity_with_pipe() {
  audacity >"$work/audacity.log" 2>&1 &
  audacity_pid=$!
  pids+=("$audacity_pid")
  for _ in $(seq 300); do [ -p "$from_pipe" ] && break; sleep 0.2; done
  [ -p "$from_pipe" ] || fail "Audacity did not open its script pipe"
  sleep 5
  exec 5>"$to_pipe" 6<"$from_pipe"
}

send() {
  local line
  printf '%s\n' "$1" >&5
  while IFS= read -r -t 60 line <&6; do
    printf '%s\n' "$line"
    case $line in "BatchCommand finished"*) return 0 ;; esac
  done
  return 1
}

make_noise() {
  send "NewStereoTrack:" >/dev/null
  send "Select: Start=0 End=1 Mode=Set" >/dev/null
  send "Noise: Type=Pink Amplitude=0.3" >/dev/null
  send "Export2: Filename=$work/noise.wav NumChannels=2" >"$work/export.txt" || true
  grep -q Exported "$work/export.txt" || fail "cannot export the noise"
  send "Select: Start=0 End=1 Mode=Set" >/dev/null
}
