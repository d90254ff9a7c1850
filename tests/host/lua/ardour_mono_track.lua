-- EMRA on a mono and a stereo track in a headless Ardour session (ardour7-lua, dummy
-- backend). Run by ardour_mono_track.sh and ardour_lv2_mono_track.sh with, in the
-- environment: EMRA_SESSION (the session folder), EMRA_PLUGIN and EMRA_KIND (the plug-in's
-- name or URI and "VST3" or "LV2"), and EMRA_BOUNCE=1 to bounce the tracks through it.
--
-- Both tracks record 1.5 s from the dummy backend, whose capture ports play sines a third
-- of an octave apart from 1 kHz at -18 dBFS: the mono track gets the 1 kHz one, the stereo
-- track 1 kHz left and 1.26 kHz right. Then EMRA goes on both tracks at its defaults and
-- Ardour's input map of each is printed as "map TRACK PIN0,PIN1,PIN2" ("-": unconnected).
--
-- The bounces (Ardour's "bounce with processing", files NAME%L.wav and NAME%R.wav, or
-- NAME.wav for one channel, in the session's audio files):
--   mono-dry, stereo-dry  what reaches EMRA (the region's fades included)
--   mono-both             the mono track, its signal on both main inputs, "CV In" unconnected
--   mono-left             the mono track with only the left input pin connected: Ardour then
--                         sets up the plug-in's mono input layout
--   stereo                the stereo track as Ardour maps it
--   stereo-cv             the stereo track with its left channel on both main inputs and its
--                         right channel routed to "CV In"
-- The mono bounces run with EMRA's outputs swapped in Ardour's output map (mono-both%L.wav
-- holds EMRA's right output): Ardour 7.3's in-place split of one track channel onto several
-- plug-in inputs otherwise hands the plug-in all of its buffers, the pins its map leaves
-- unconnected included, and a bounce fills every buffer with the track's signal, so "CV In"
-- would hear the guitar. A crossed output map makes Ardour copy, and run the map it shows.
-- A bounce starts from a freshly set-up plug-in (Ardour sets it up again for the bounce's
-- block length), so it can be compared with an offline render.
--
-- At the end the stereo track is switched off, the maps are Ardour's own again and the
-- session is saved, for an export of the mono track alone.

local dir = assert(os.getenv("EMRA_SESSION"), "EMRA_SESSION must name the session folder")
local plugin = assert(os.getenv("EMRA_PLUGIN"), "EMRA_PLUGIN must name the plug-in")
local kind = os.getenv("EMRA_KIND") == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
local audio = ARDOUR.DataType("audio")
local function let_audio_run(us) ARDOUR.LuaAPI.usleep(us or 300000) end

AudioEngine:set_backend("None (Dummy)", "", "")
assert(AudioEngine:set_device_name("Sine Wave 1K, 1/3 Oct") == 0, "the dummy backend has no sine device")
local session = assert(create_session(dir, "emra", 48000), "no session created")
session:cfg():set_native_file_header_format(ARDOUR.HeaderFormat.WAVE)

local tracks = {}
for _, t in ipairs({ { "mono", 1 }, { "stereo", 2 } }) do
  local track = session:new_audio_track(t[2], 2, nil, 1, t[1], ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true):front()
  track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
  tracks[t[1]] = track
end
session:maybe_enable_record(false)
session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
let_audio_run(1500000)
session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
let_audio_run(500000)

local inserts = {}
for name, track in pairs(tracks) do
  track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
  local proc = ARDOUR.LuaAPI.new_plugin(session, plugin, kind, "")
  assert(not proc:isnil(), "Ardour has no plug-in " .. plugin)
  assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot add EMRA to the " .. name .. " track")
  inserts[name] = proc:to_insert()
end
let_audio_run()

local function pins(insert)
  local map = insert:input_map(0)
  local shown = {}
  for pin = 0, 2 do
    local index = map:get(audio, pin)
    shown[#shown + 1] = index < 64 and tostring(index) or "-"
  end
  return table.concat(shown, ",")
end
for _, name in ipairs({ "mono", "stereo" }) do print("map " .. name .. " " .. pins(inserts[name])) end

local function mapping(pairs_)
  local m = ARDOUR.ChanMapping()
  for _, p in ipairs(pairs_) do m:set(audio, p[1], p[2]) end
  return m
end

local function bounce(name, as, include_plugin)
  local track = tracks[name]
  local region
  for r in track:playlist():region_list():iter() do region = r end
  assert(region, "nothing recorded on the " .. name .. " track")
  local from = region:position():samples()
  local to = from + region:length():samples()
  local out = track:bounce_range(from, to, ARDOUR.InterThreadInfo(), inserts[name], include_plugin, as)
  assert(not out:isnil(), "the " .. as .. " bounce failed")
end

if os.getenv("EMRA_BOUNCE") == "1" then
  local mono, stereo = inserts.mono, inserts.stereo
  local monoIn, monoOut = mono:input_map(0), mono:output_map(0)
  local stereoIn = stereo:input_map(0)
  bounce("mono", "mono-dry", false)
  bounce("stereo", "stereo-dry", false)
  bounce("stereo", "stereo", true)

  mono:set_output_map(0, mapping({ { 0, 1 }, { 1, 0 } }))
  bounce("mono", "mono-both", true)
  mono:set_input_map(0, mapping({ { 0, 0 } }))
  print("map mono-left " .. pins(mono))
  bounce("mono", "mono-left", true)
  mono:set_input_map(0, monoIn)
  mono:set_output_map(0, monoOut)

  stereo:set_input_map(0, mapping({ { 0, 0 }, { 1, 0 }, { 2, 1 } }))
  print("map stereo-cv " .. pins(stereo))
  bounce("stereo", "stereo-cv", true)
  stereo:set_input_map(0, stereoIn)
end

tracks.stereo:set_active(false, nil)
print("map mono-export " .. pins(inserts.mono))
session:save_state("", false, false, false, false, false)
close_session()
