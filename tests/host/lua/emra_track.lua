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

-- The plug-in's control ports as Ardour's controls, by parameter ID. PARAMS names the
-- output of `emra-render --params` (ID, label, ...): Ardour names each control by its
-- port's label.
function emra_controls(insert, params)
  local ids = {}
  for line in io.lines(params) do
    local id, label = line:match("^([^\t]+)\t([^\t]+)")
    if id then ids[label] = id end
  end
  local found = {}
  local automatable = insert:to_automatable()
  for param in automatable:all_automatable_params():iter() do
    local control = automatable:automation_control(param, false)
    local id = ids[control:name()]
    if id then found[id] = { control = control, port = param:id() } end
  end
  return found
end

-- Prints "control WHEN ID=VALUE" for each of them, and "choices ID NAME=VALUE;..." for
-- those Ardour shows as a list of names.
function print_emra_controls(insert, when, params)
  for id, c in pairs(emra_controls(insert, params)) do
    print(string.format("control %s %s=%.9g", when, id, c.control:get_value()))
    local descriptor = ARDOUR.ParameterDescriptor()
    local _, filled = insert:plugin(0):get_parameter_descriptor(c.port, descriptor)
    if filled[2].enumeration or filled[2].toggled then
      local names = {}
      for name, value in pairs(ARDOUR.LuaAPI.desc_scale_points(filled[2])) do
        names[#names + 1] = string.format("%g=%s", value, name)
      end
      table.sort(names)
      print(string.format("choices %s %s %s", when, id, table.concat(names, ";")))
    end
  end
end
