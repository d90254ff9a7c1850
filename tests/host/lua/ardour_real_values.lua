-- What a user's next move in Ardour starts from after a factory preset. Run by
-- ardour_real_values.sh as `ardourN-lua this.lua`, with EMRA_URI, EMRA_SESSION,
-- EMRA_PARAMS (emra-render --params), EMRA_TRACK_LUA, EMRA_LABEL (the preset's label in
-- Ardour's menu), EMRA_DRAG (ID=DELTA) and EMRA_LANES (IDs) in the environment.
--
-- A new session with EMRA; the preset chosen from Ardour's menu; its controls printed as
-- "control preset ID=VALUE". A generic slider dragged by DELTA moves its control from the
-- value the control reads ("dragged ID FROM TO"). Each lane of EMRA_LANES, empty, is put
-- in Latch as a user arms it; Ardour then starts the lane at the control's value, which
-- is printed as "lane ID VALUE". The session is saved.
dofile(assert(os.getenv("EMRA_TRACK_LUA"), "EMRA_TRACK_LUA must name emra_track.lua"))
local params = assert(os.getenv("EMRA_PARAMS"), "EMRA_PARAMS must name the output of emra-render --params")
local session, proc = new_session_with_emra(os.getenv("EMRA_SESSION"), os.getenv("EMRA_URI"), ARDOUR.PluginType.LV2)
ARDOUR.LuaAPI.usleep(300000)

do
  local insert = proc:to_insert()
  local plug = insert:plugin(0)
  local preset = plug:preset_by_label(os.getenv("EMRA_LABEL"))
  assert(preset and preset.valid, "Ardour offers no preset " .. os.getenv("EMRA_LABEL"))
  assert(plug:load_preset(preset), "Ardour cannot load the preset")
  ARDOUR.LuaAPI.usleep(300000)
  print_emra_controls(insert, "preset", params)

  local controls = emra_controls(insert, params)
  local id, delta = os.getenv("EMRA_DRAG"):match("(%w+)=([-%d.]+)")
  local slider = assert(controls[id], "no control " .. id).control
  local from = slider:get_value()
  slider:set_value(from + tonumber(delta), PBD.GroupControlDisposition.NoGroup)
  ARDOUR.LuaAPI.usleep(300000)
  print(string.format("dragged %s %.9g %.9g", id, from, slider:get_value()))

  for lane_id in os.getenv("EMRA_LANES"):gmatch("%w+") do
    local control = assert(controls[lane_id], "no control " .. lane_id).control
    assert(control:alist():size() == 0, "the lane of " .. lane_id .. " is not empty")
    control:set_automation_state(ARDOUR.AutoState.Latch)
    print(string.format("lane %s %.9g", lane_id, control:alist():eval(Temporal.timepos_t(0))))
  end
  insert, plug, preset, controls, slider = nil, nil, nil, nil, nil
end
ARDOUR.LuaAPI.usleep(300000)
session:save_state("", false, false, false, false, false)
proc = nil
collectgarbage()
close_session()
