-- A ramp in an automation lane, followed in an export. Run by ardour_ramp_export.sh as
-- `ardourN-lua this.lua`, with EMRA_URI, EMRA_SESSION, EMRA_PARAMS (emra-render --params),
-- EMRA_TRACK_LUA, EMRA_SET (ID=VALUE ... set through Ardour's controls first), EMRA_LANE
-- (the parameter ID of the lane) and EMRA_RAMP ("SECONDS=VALUE ..." the lane's points) in
-- the environment, and EMRA_EXPORT_PRESET (the id of an export preset).
--
-- A stereo track records 4 s of the dummy backend's sines; EMRA goes on it, the EMRA_SET
-- values are set, the lane gets the points in Play, and the session's first 4 s are
-- exported twice (float WAV in EMRA_SESSION/out): "dry" with EMRA switched off, so the
-- test can render what EMRA was given, and "lane" with EMRA on, following the lane.
local rate = 48000
local dir = assert(os.getenv("EMRA_SESSION"), "EMRA_SESSION must name the session folder")
dofile(assert(os.getenv("EMRA_TRACK_LUA"), "EMRA_TRACK_LUA must name emra_track.lua"))
local function let_audio_run(us) ARDOUR.LuaAPI.usleep(us or 300000) end

AudioEngine:set_backend("None (Dummy)", "", "")
assert(AudioEngine:set_device_name("Sine Wave 1K, 1/3 Oct") == 0, "the dummy backend has no sine device")
local session = assert(create_session(dir, "emra", rate), "no session created")

do
  local track = session:new_audio_track(2, 2, nil, 1, "ramp", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true):front()
  track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
  session:maybe_enable_record(false)
  session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  let_audio_run(4600000)
  session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  let_audio_run(500000)
  track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
  session:disable_record(false, false)

  local proc = ARDOUR.LuaAPI.new_plugin(session, os.getenv("EMRA_URI"), ARDOUR.PluginType.LV2, "")
  assert(not proc:isnil(), "Ardour has no plug-in " .. os.getenv("EMRA_URI"))
  assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot add EMRA to the track")
  let_audio_run()

  local controls = emra_controls(proc:to_insert(), os.getenv("EMRA_PARAMS"))
  for id, value in os.getenv("EMRA_SET"):gmatch("(%w+)=([-%d.]+)") do
    assert(controls[id], "no control " .. id)
    controls[id].control:set_value(tonumber(value), PBD.GroupControlDisposition.NoGroup)
  end
  local lane = assert(controls[os.getenv("EMRA_LANE")], "no control " .. os.getenv("EMRA_LANE")).control
  for seconds, value in os.getenv("EMRA_RAMP"):gmatch("([%d.]+)=([-%d.]+)") do
    lane:alist():add(Temporal.timepos_t(math.floor(tonumber(seconds) * rate)), tonumber(value), false, false)
  end
  lane:set_automation_state(ARDOUR.AutoState.Play)
  session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
  let_audio_run()

  -- The export preset the test put in the scratch configuration: WAV in 32-bit float, not
  -- dithered, so nothing of the plug-in's output is rounded away.
  local wav = assert(os.getenv("EMRA_EXPORT_PRESET"), "EMRA_EXPORT_PRESET must name the export preset's id")
  for _, pass in ipairs({ { "dry", false }, { "lane", true } }) do
    if pass[2] then proc:activate() else proc:deactivate() end
    let_audio_run()
    local export = session:simple_export()
    export:set_name(pass[1])
    export:set_folder(dir .. "/out")
    export:set_range(0, 4 * rate)
    assert(export:set_preset(wav), "Ardour has no export preset " .. wav)
    print("export", pass[1], export:run_export())
    export = nil
  end
  track, proc, controls, lane = nil, nil, nil, nil
end

session:save_state("", false, false, false, false, false)
collectgarbage()
close_session()
