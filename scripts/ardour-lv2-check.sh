#!/usr/bin/env bash
# Loads both LV2 plug-ins in Ardour without its GUI (ardour7-lua, Debian's `ardour` package,
# not installed by setup.sh: it is large and CI does not need it). On the dummy backend, whose
# inputs play a sine, it makes a session with a stereo and a mono track, inserts the stereo and
# the mono plug-in, runs the engine, reads Gain back at its default, sets it, reads it again and
# hears the change in the track's output. Not part of CI.
#   bash scripts/ardour-lv2-check.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build}
cd "$root"

lua=$(command -v ardour7-lua || true)
if [ -z "$lua" ]; then
    echo "ardour-lv2-check: ardour7-lua not found; install Ardour: apt-get install ardour" >&2
    exit 2
fi
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target ztv_lv2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/check.lua" <<'EOF'
local failures = 0
local function check(ok, what)
  print((ok and "ok   " or "FAIL ") .. what)
  if not ok then failures = failures + 1 end
end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
check(backend ~= nil, "dummy backend")
if not backend then os.exit(1) end
backend:set_device_name("Sine Wave")
local session = create_session(arg[1], "check", 48000)
check(session ~= nil, "session")
if not session then os.exit(1) end

local plugins = {
  { uri = "urn:zelvane-audio:torvex:stereo", channels = 2, name = "Stereo" },
  { uri = "urn:zelvane-audio:torvex:mono", channels = 1, name = "Mono" },
}
for _, p in ipairs(plugins) do
  local track = Session:new_audio_track(p.channels, 2, nil, 1, p.name, -1,
                                        ARDOUR.TrackMode.Normal, true):front()
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput,
                                       PBD.GroupControlDisposition.NoGroup)
  local proc = ARDOUR.LuaAPI.new_plugin(Session, p.uri, ARDOUR.PluginType.LV2, "")
  check(not proc:isnil(), p.name .. ": " .. p.uri .. " instantiated")
  if not proc:isnil() then
    check(track:add_processor_by_index(proc, 0, nil, true) == 0, p.name .. ": inserted")
    p.track, p.proc = track, proc
  end
end

Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(3000000)

-- Input parameter 1 is Gain (0 is the host's `enabled` port).
local function peak(p) return p.track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak) end
for _, p in ipairs(plugins) do
  if p.proc then
    local insert = p.proc:to_insert()
    check(insert:active(), p.name .. ": active")
    check(insert:signal_latency() == 0, p.name .. ": no latency")
    local gain = ARDOUR.LuaAPI.get_processor_param(p.proc, 1, true)
    check(math.abs(gain - 27) < 1e-3, p.name .. ": Gain reads its default, 27 dB (" .. gain .. ")")
    local before = peak(p)
    check(ARDOUR.LuaAPI.set_processor_param(p.proc, 1, 12), p.name .. ": Gain set to 12 dB")
    ARDOUR.LuaAPI.usleep(500000)
    gain = ARDOUR.LuaAPI.get_processor_param(p.proc, 1, true)
    check(math.abs(gain - 12) < 1e-3, p.name .. ": Gain reads 12 dB (" .. gain .. ")")
    local after = peak(p)
    check(after > -60 and after <= 0, p.name .. ": the track plays (peak " .. after .. " dBFS)")
    check(math.abs(after - before) > 0.1,
          p.name .. ": the change is heard (peak " .. before .. " dBFS at 27 dB)")
  end
end
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(300000)
close_session()
print(failures == 0 and "ardour-lv2-check: all checks passed"
      or ("ardour-lv2-check: " .. failures .. " check(s) failed"))
os.exit(failures == 0 and 0 or 1)
EOF

# Ardour's own settings stay untouched: a fresh configuration in the scratch folder.
XDG_CONFIG_HOME="$work/config" LV2_PATH="$root/$build/LV2" \
    "$lua" "$work/check.lua" "$work/session" 2>&1 | grep -v -e 'call-slot' -e '^Butler'
