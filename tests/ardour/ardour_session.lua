-- Drives Ardour's headless session tool for the Ardour test:
--   ardour7-lua ardour_session.lua create DIR NAME OUT
--   ardour7-lua ardour_session.lua reload DIR NAME OUT
-- "create" makes a session with a stereo bus holding a source, the plug-in and
-- a recorder, plays the region three times (plug-in deactivated, active,
-- active with an automation line on "saturation") and saves the session.
-- "reload" opens that session in a new process and plays the region once more.
-- Each pass leaves OUT/<pass>.f32 (the region's frames as the recorder got
-- them, left then right, 32-bit floats) and OUT/<pass>.source.f32 (what the
-- source sent); the parameters go to OUT/<mode>.params. Results go to files,
-- since the tool's own output mixes in the engine's messages.
io.stdout:setvbuf("no")

local mode, dir, name, out = arg[1], arg[2], arg[3], arg[4]
assert(mode and dir and name and out, "usage: create|reload DIR NAME OUT")

local kRate = 48000
local kRegionStart = 2 * kRate
local kRegionLength = 48000 -- one second: the test runs in real time
local kMiddle = kRegionStart + kRegionLength // 2
local kPlugin = "Qeb Glowmere2"
local kSaturation = 4

local function fail(message)
	io.stderr:write("ardour_session.lua: " .. message .. "\n")
	os.exit(1)
end

-- The source: a stereo signal that is a function of the timeline position
-- alone, so that every pass and every process sends the same frames. It also
-- keeps what it sent, frame by frame, so the test can line input and output up.
-- The recorder keeps what reaches it at the same positions. Both index by the
-- position of the cycle they run in, which is the same for every processor of
-- the bus, so input and output line up sample for sample.
local function keeper(role)
	return [[
ardour { ["type"] = "dsp", name = "qeb test ]] .. role .. [[" }
local kStart, kLength, kRate = ]] .. kRegionStart .. ", " .. kRegionLength .. ", " .. kRate .. [[

local kSource = ]] .. tostring(role == "source") .. [[


function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end

function dsp_configure (ins, outs)
	self:shmem ():allocate (2 * kLength)
	self:shmem ():clear ()
end

local function signal (channel, t)
	local w = 2 * math.pi * t / kRate
	if channel == 1 then return 0.5 * math.sin (220 * w) end
	return 0.35 * math.sin (331 * w) + 0.1 * math.sin (1250 * w)
end

function dsp_run (ins, outs, n_samples)
	local rolling = Session:transport_rolling ()
	local pos = Session:transport_sample ()
	local kept = self:shmem ():to_float (0):array ()
	for c = 1, 2 do
		local i = ins[c]:array ()
		local o = outs[c]:array ()
		for s = 1, n_samples do
			local t = pos + s - 1
			local v
			if not kSource then
				v = i[s]
			elseif rolling then
				v = signal (c, t)
			else
				v = 0
			end
			o[s] = v
			if rolling and t >= kStart and t < kStart + kLength then
				kept[(c - 1) * kLength + t - kStart + 1] = v
			end
		end
	end
end
]]
end

-- Ardour makes Lua processors only from scripts in its script folders: the
-- two are written into the user's one (the test's own configuration folder)
-- before anything asks for them.
local function install_keepers()
	local config = os.getenv("XDG_CONFIG_HOME")
	if not config or config == "" then fail("XDG_CONFIG_HOME must name the test's own folder") end
	local folder = config .. "/ardour7/scripts"
	os.execute("mkdir -p '" .. folder .. "'")
	for _, role in ipairs({"source", "recorder"}) do
		local f = assert(io.open(folder .. "/qeb_test_" .. role .. ".lua", "w"))
		f:write(keeper(role))
		f:close()
	end
end

local function find_processor(route, wanted)
	for i = 0, 16 do
		local p = route:nth_processor(i)
		if p:isnil() then break end
		if p:name() == wanted then return p end
	end
	fail("no processor '" .. wanted .. "' on " .. route:name())
end

local function write_kept(proc, file)
	local shm = proc:to_insert():plugin(0):to_luaproc():shmem()
	local kept = shm:to_float(0):array()
	local parts = {}
	for k = 1, 2 * kRegionLength do
		parts[k] = string.pack("<f", kept[k])
	end
	local f = assert(io.open(out .. "/" .. file, "wb"))
	f:write(table.concat(parts))
	f:close()
end

local function wait_until(what, condition)
	for _ = 1, 3000 do
		if condition() then return end
		ARDOUR.LuaAPI.usleep(10000)
	end
	fail("the transport did not " .. what)
end

-- Stops the transport a second before the region. The effect's output
-- depends on what it processed before (filter glides, envelope followers):
-- a second of the same signal before the region brings every pass, in every
-- process, to the same state when the region begins. And automation in play
-- mode sets its parameter where the transport stands, so the transport waits
-- here whenever an automation line is made or loaded, never at the line's far
-- end.
local kPreRoll = kRegionStart - kRate
local function park(session)
	session:request_locate(kPreRoll, false, ARDOUR.LocateTransportDisposition.MustStop,
	                       ARDOUR.TransportRequestSource.TRS_UI)
	wait_until("locate", function()
		return session:transport_sample() == kPreRoll and not session:transport_rolling()
	end)
end

-- Plays the region once, in real time, and leaves what the source and the
-- recorder kept in two files.
local function play(session, bus, pass)
	local source = find_processor(bus, "qeb test source")
	local recorder = find_processor(bus, "qeb test recorder")
	source:to_insert():plugin(0):to_luaproc():shmem():clear()
	recorder:to_insert():plugin(0):to_luaproc():shmem():clear()
	park(session)
	session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
	wait_until("roll through the region", function()
		return session:transport_sample() >= kRegionStart + kRegionLength + kRate // 8
	end)
	session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
	wait_until("stop", function() return not session:transport_rolling() end)
	park(session)
	write_kept(source, pass .. ".source.f32")
	write_kept(recorder, pass .. ".f32")
end

-- Name, value and whether Ardour lets it be automated, for every parameter.
local function write_parameters(proc, file)
	local plugin = proc:to_insert():plugin(0)
	local f = assert(io.open(out .. "/" .. file, "w"))
	f:write(string.format("count %d\n", plugin:parameter_count()))
	for j = 0, plugin:parameter_count() - 1 do
		local control = proc:to_automatable():automation_control(
			Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, j), false)
		local automatable = 0
		if not control:isnil() then
			-- Ardour refuses an automation mode for a parameter the plug-in
			-- says it cannot automate; ask and put the mode back.
			local before = control:automation_state()
			control:set_automation_state(ARDOUR.AutoState.Play)
			if control:automation_state() == ARDOUR.AutoState.Play then automatable = 1 end
			control:set_automation_state(before)
		end
		f:write(string.format("%d\t%s\t%d\t%.9g\n", j, plugin:parameter_label(j), automatable,
		                      ARDOUR.LuaAPI.get_processor_param(proc, j, false)))
	end
	f:close()
end

local function start_engine()
	local backend = AudioEngine:set_backend("None (Dummy)", "", "")
	if not backend or backend:isnil() then fail("no dummy audio back end") end
	AudioEngine:set_sample_rate(kRate)
	AudioEngine:set_buffer_size(256)
	if AudioEngine:start(false) ~= 0 then fail("the dummy audio back end did not start") end
end

install_keepers()
start_engine()

if mode == "create" then
	local session = create_session(dir, name, kRate)
	if not session then fail("no session") end
	session:new_audio_route(2, 2, nil, 1, "Glow", ARDOUR.PresentationInfo.Flag.AudioBus,
	                        ARDOUR.PresentationInfo.max_order)
	-- Looked up again rather than taken from the list: an element of the
	-- list lives only as long as the list does.
	local bus = session:route_by_name("Glow")
	if bus:isnil() then fail("no bus") end
	local plugin = ARDOUR.LuaAPI.new_plugin(session, kPlugin, ARDOUR.PluginType.LXVST, "")
	if plugin:isnil() then fail("Ardour did not find " .. kPlugin) end
	local source = ARDOUR.LuaAPI.new_luaproc(session, "qeb test source")
	local recorder = ARDOUR.LuaAPI.new_luaproc(session, "qeb test recorder")
	if source:isnil() or recorder:isnil() then fail("Ardour did not make the test's Lua processors") end
	bus:add_processor_by_index(source, 0, nil, true)
	bus:add_processor_by_index(plugin, 1, nil, true)
	bus:add_processor_by_index(recorder, 2, nil, true)

	write_parameters(plugin, "create.params")

	plugin:deactivate()
	play(session, bus, "bypassed")
	plugin:activate()
	play(session, bus, "plain")

	-- Flat at the current value up to the middle of the region, then a ramp.
	park(session)
	local al, cl, pd = ARDOUR.LuaAPI.plugin_automation(plugin, kSaturation)
	if al:isnil() then fail("no automation list for saturation") end
	local value = ARDOUR.LuaAPI.get_processor_param(plugin, kSaturation, false)
	cl:add(Temporal.timepos_t(0), value, false, false)
	cl:add(Temporal.timepos_t(kMiddle), value, false, false)
	cl:add(Temporal.timepos_t(kRegionStart + kRegionLength), 1.0, false, false)
	local control = plugin:to_automatable():automation_control(
		Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, kSaturation), false)
	control:set_automation_state(ARDOUR.AutoState.Play)
	play(session, bus, "automated")

	session:save_state("", false, false, false, false, false)
	close_session()
elseif mode == "reload" then
	local session = load_session(dir, name)
	if not session then fail("the session did not load") end
	local bus = session:route_by_name("Glow")
	if bus:isnil() then fail("no bus after reloading") end
	local plugin = find_processor(bus, kPlugin)
	write_parameters(plugin, "reload.params")
	play(session, bus, "reloaded")
	-- A snapshot of its own, so the test can compare the chunk it holds
	-- with the one the first process saved.
	session:save_state("reloaded", false, false, false, false, false)
	close_session()
else
	fail("unknown mode " .. mode)
end
print("ardour_session.lua: " .. mode .. " done")
