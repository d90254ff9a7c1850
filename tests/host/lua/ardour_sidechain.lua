-- Run by ardour_sidechain.sh as `ardour7-lua this.lua`, with EMRA_URI and EMRA_SESSION in
-- the environment: EMRA on a mono and on a stereo track; prints, for each, how Ardour maps
-- the plug-in's three audio inputs ("pin TRACK PIN SOURCE", SOURCE 4294967295 when the pin
-- is left unconnected).
AudioEngine:set_backend("None (Dummy)", "", "")
local session = create_session(os.getenv("EMRA_SESSION"), "emra", 48000)
assert(session, "no session created")
for _, inputs in ipairs({ 1, 2 }) do
  local track = session:new_audio_track(inputs, 2, nil, 1, "in" .. inputs, ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true):front()
  local proc = ARDOUR.LuaAPI.new_plugin(session, os.getenv("EMRA_URI"), ARDOUR.PluginType.LV2, "")
  assert(not proc:isnil(), "Ardour has no plug-in EMRA")
  assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot add EMRA to the track")
  local map = proc:to_insert():input_map(0)
  for pin = 0, 2 do
    print(string.format("pin %d %d %d", inputs, pin, map:get(ARDOUR.DataType("audio"), pin)))
  end
end
close_session()
quit()
