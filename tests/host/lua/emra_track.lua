-- Shared by the headless Ardour tests (ardour7-lua on the dummy audio backend): a new
-- session in DIR with one stereo track holding the plug-in NAME of KIND (an
-- ARDOUR.PluginType); returns the session and the plug-in's processor.
function new_session_with_emra(dir, name, kind)
  AudioEngine:set_backend("None (Dummy)", "", "")
  local session = create_session(dir, "emra", 48000)
  assert(session, "no session created")
  local track = session:new_audio_track(2, 2, nil, 1, "EMRA", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true):front()
  local proc = ARDOUR.LuaAPI.new_plugin(session, name, kind, "")
  assert(not proc:isnil(), "Ardour has no plug-in " .. name)
  assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot add EMRA to the track")
  return session, proc
end
