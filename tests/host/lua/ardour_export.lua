-- Exports a headless Ardour session of four stereo tracks, each holding EMRA of the kind
-- EMRA_KIND names ("lv2", "vst3") or none ("none"), EMRA_ROUNDS times to EMRA_SESSION/out
-- (2 s, WAV at the session rate). Run by ardour_export.sh as `ardour7-lua this.lua`.
-- Prints "export <round> <result>" per round.
AudioEngine:set_backend("None (Dummy)", "", "")
local dir, kind = os.getenv("EMRA_SESSION"), os.getenv("EMRA_KIND")
local rounds = tonumber(os.getenv("EMRA_ROUNDS"))
local session = create_session(dir, "export", 48000)
assert(session, "no session created")

do
  local tracks = session:new_audio_track(2, 2, nil, 4, "EMRA", ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true)
  for track in tracks:iter() do
    if kind ~= "none" then
      local type = kind == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
      local proc = ARDOUR.LuaAPI.new_plugin(session, "EMRA", type, "")
      assert(not proc:isnil(), "Ardour has no plug-in EMRA")
      assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot add EMRA to a track")
    end
  end
end

-- The preset "WAV @ session-rate" that Ardour ships.
local wav = "75969a1c-3133-4694-864b-a1fa50e43348"
for round = 1, rounds do
  local export = session:simple_export()
  export:set_name("round" .. round)
  export:set_folder(dir .. "/out")
  export:set_range(0, 2 * 48000)
  assert(export:set_preset(wav), "Ardour has no WAV export preset")
  print("export", round, export:run_export())
end

-- Nothing of the session may outlive it in Lua's heap: a track list or an exporter still
-- held when Lua closes is destroyed after the engine has gone, and Ardour crashes quitting.
collectgarbage()
close_session()
quit()
