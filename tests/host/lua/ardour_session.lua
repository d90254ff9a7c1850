-- Drives a headless Ardour session with EMRA on a stereo track. Run by ardour_session.sh
-- as `ardour7-lua this.lua`, with EMRA_URI, EMRA_STEP, EMRA_SESSION, EMRA_SET and
-- EMRA_TRACK_LUA (the shared emra_track.lua) and EMRA_PARAMS (emra-render --params) in the
-- environment:
--   create: a new session, a stereo track with EMRA, the controls read, the EMRA_SET
--           values (ID=VALUE ...) set through Ardour's controls, read again, saved;
--   reload: the saved session loaded, the controls read, saved again.
-- Every reading is printed as "control <when> ID=VALUE".

local step, dir = os.getenv("EMRA_STEP"), os.getenv("EMRA_SESSION")
local uri = assert(os.getenv("EMRA_URI"), "EMRA_URI must name the plug-in's URI")

local function let_audio_run() ARDOUR.LuaAPI.usleep(400000) end

local params = assert(os.getenv("EMRA_PARAMS"), "EMRA_PARAMS must name the output of emra-render --params")
local function print_controls(insert, when) print_emra_controls(insert, when, params) end

local function emra_insert(session)
  for route in session:get_routes():iter() do
    local insert = route:nth_plugin(0)
    if not insert:isnil() and insert:display_name():find("EMRA") then return insert:to_insert() end
  end
  error("no EMRA on any track")
end

dofile(assert(os.getenv("EMRA_TRACK_LUA"), "EMRA_TRACK_LUA must name emra_track.lua"))
local session
if step == "create" then
  session = new_session_with_emra(dir, uri, ARDOUR.PluginType.LV2)
  let_audio_run()
  local insert = emra_insert(session)
  print_controls(insert, "fresh")
  local all = emra_controls(insert, params)
  for id, value in os.getenv("EMRA_SET"):gmatch("(%w+)=([-%d.]+)") do
    assert(all[id], "no control " .. id)
    all[id].control:set_value(tonumber(value), PBD.GroupControlDisposition.NoGroup)
  end
  let_audio_run()
  print_controls(insert, "set")
else
  AudioEngine:set_backend("None (Dummy)", "", "")
  session = load_session(dir, "emra")
  assert(session, "session not loaded")
  let_audio_run()
  print_controls(emra_insert(session), "reloaded")
end
session:save_state("", false, false, false, false, false)
close_session()
