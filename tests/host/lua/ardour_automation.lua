-- Run by ardour_automation.sh as `ardour7-lua this.lua`, with EMRA_URI, EMRA_SESSION,
-- EMRA_PARAMS (emra-render --params) and EMRA_TRACK_LUA in the environment: a new session
-- with EMRA, an automation lane on Feedback (a ramp from 0.1 to 0.8 over the first second,
-- then 0.8) in Play, the transport rolled for 2.5 s and stopped, the session saved.
dofile(assert(os.getenv("EMRA_TRACK_LUA"), "EMRA_TRACK_LUA must name emra_track.lua"))
local session, proc = new_session_with_emra(os.getenv("EMRA_SESSION"), os.getenv("EMRA_URI"), ARDOUR.PluginType.LV2)
local insert = proc:to_insert()
ARDOUR.LuaAPI.usleep(300000)
local feedback = emra_controls(insert, os.getenv("EMRA_PARAMS"))["feedback"].control
local lane = feedback:alist()
lane:add(Temporal.timepos_t(0), 0.1, false, false)
lane:add(Temporal.timepos_t(48000), 0.8, false, false)
lane:add(Temporal.timepos_t(48000 * 10), 0.8, false, false)
feedback:set_automation_state(ARDOUR.AutoState.Play)
session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(300000)
session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(2500000)
print(string.format("rolled %d", session:transport_sample()))
session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(300000)
session:save_state("", false, false, false, false, false)
close_session()
quit()
