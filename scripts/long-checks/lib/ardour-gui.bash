# The installed Ardour's own window on the check's screen, with a session of EMRA on a
# stereo track. Source after scratch-session.bash, screen.bash and windows.bash.
#
#   ardour_gui_config      Ardour's configuration in the scratch home: not a first start (no
#                          new-user wizard), the dummy backend started without asking
#   start_ardour SESSION   Ardour's GUI on the session file SESSION (its log $work/ardour.log);
#                          waits for its main window of the session "emra" ($main)
#   open_emra_window       EMRA's window, opened from the mixer strip ($plugin)
source "$root/tests/host/lib/tools.bash"
find_ardour

ardour_gui_config() {
  local config="$XDG_CONFIG_HOME/$ardour_name"
  mkdir -p "$config"
  touch "$config/.a${ardour_name#ardour}"
  cat >"$config/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML
}

start_ardour() {
  ardour --no-splash --no-announcements "$1" >"$work/ardour.log" 2>&1 &
  ardour_pid=$!
  pids+=("$ardour_pid")
  main=$(wait_window 90 --name '^emra - Ardour$') || fail "Ardour did not open the session"
}

open_emra_window() {
  xdotool key --window "$main" alt+m 2>/dev/null # the mixer
  sleep 2
  # The strip's first processor (EMRA) sits at this place of the mixer on a 1920x1080 screen.
  xdotool mousemove --window "$main" 331 215 click --repeat 2 --delay 80 1
  plugin=$(wait_window 20 --name '^EMRA: EMRA \(by zumbrelix\) \[LV2\]$') || fail "EMRA's window did not open"
  sleep 2
}
