# Shared by the headless Ardour tests that record, bounce and export (the installed
# ardourN-lua and ardourN-export on the dummy backend). Source after common.bash.
source "$(dirname "${BASH_SOURCE[0]}")/tools.bash"
find_ardour
require_tools "$ardour_name-export"

# Ardour's configuration, caches and plug-in index go to the scratch home common.bash made;
# its temporary files into the scratch folder too.
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
ARDOUR_LUA_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../lua" && pwd)

# The largest difference between two sound files of the same length and channel count.
largest_difference() { # A B
  perl -e '
    sub load { open my $f, "-|", "sox", "-V1", $_[0], "-t", "f32", "-" or die; local $/; [unpack "f<*", <$f>] }
    my ($x, $y) = (load($ARGV[0]), load($ARGV[1]));
    die "$ARGV[0] and $ARGV[1] differ in length\n" unless @$x == @$y && @$x > 0;
    my $m = 0;
    for my $i (0 .. $#$x) { my $d = abs($x->[$i] - $y->[$i]); $m = $d if $d > $m }
    print "$m\n";' "$1" "$2"
}

# The largest difference between the left and right channel of a stereo file, from frame
# FROM on.
channel_spread() { # FILE FROM
  perl -e '
    open my $f, "-|", "sox", "-V1", $ARGV[0], "-t", "f32", "-" or die; local $/;
    my @s = unpack "f<*", <$f>; my $m = 0;
    for (my $i = 2 * $ARGV[1]; $i + 1 < @s; $i += 2) { my $d = abs($s[$i] - $s[$i + 1]); $m = $d if $d > $m }
    print "$m\n";' "$1" "$2"
}

# The largest magnitude in a sound file.
peak() { sox -V1 "$1" -n stat 2>&1 | awk '/Maximum amplitude/ {a=$3} /Minimum amplitude/ {b=-$3} END {print (a>b?a:b)}'; }

# Fails unless NUMBER <= LIMIT.
at_most() { awk -v x="$1" -v l="$2" 'BEGIN { exit !(x <= l) }'; }

# Edits the session that ardour_mono_track.lua saved in folder $1 (snapshot "emra") as a user
# routes a side-chain in Ardour's pin connections window, which its Lua API cannot do: EMRA on
# the mono track gets a side-chain input fed by the stereo track's right output, mapped to pin
# 2 ("CV In"); the stereo track plays again, into the side-chain alone.
route_sidechain_from_stereo() { # SESSION-FOLDER
  perl -0pi -e '
    my $sc = "SC mono/EMRA 1";
    s/(<Route [^>]*name="stereo"[^>]*active=)"0"/$1"1"/ or die "no stereo track\n";
    # (Ardour 8 writes a port'"'"'s attributes in another order, and some connections twice.)
    s/(<Port [^>]*name="stereo\/audio_out [12]"[^>]*>)(?:\s*<Connection other="Master\/audio_in [12]"\/>)+/$1/g;
    s/\n\s*<Connection other="stereo\/audio_out [12]"\/>//g;
    s/(<Port [^>]*name="stereo\/audio_out 2"[^>]*>)/$1\n          <Connection other="$sc\/audio_in 1"\/>/ or die "no stereo output\n";
    s{(<Processor [^>]*name="EMRA"[^>]*>(?:(?!</Processor>).)*?<InputMap-0>)}{$1\n          <Channelmap type="audio" from="2" to="1"/>}s
      or die "no EMRA input map\n";
    s{(<Processor [^>]*name="EMRA"[^>]*>(?:(?!</Processor>).)*?</OutputMap-0>)}{$1
        <Processor id="90001" name="$sc" active="1" user-latency="0" use-user-latency="0" own-input="1" own-output="0" type="sidechain">
          <IO name="$sc" id="90002" direction="Input" default-type="audio" user-latency="0">
            <Port type="audio" name="$sc/audio_in 1"/>
          </IO>
        </Processor>}s or die "no EMRA output map\n";
  ' "$1/emra.ardour"
}

# Prints Ardour's input map of EMRA on the mono track of the saved session in folder $1 as
# "map PIN0,PIN1,PIN2", and "sidechain yes" when the plug-in has a side-chain input.
mono_track_map() { # SESSION-FOLDER
  cat >"$work/map.lua" <<'LUA'
AudioEngine:set_backend("None (Dummy)", "", "")
local session = assert(load_session(os.getenv("EMRA_SESSION"), "emra"), "cannot load the session")
local insert = session:route_by_name("mono"):nth_plugin(0):to_insert()
local map = insert:input_map(0)
local shown = {}
for pin = 0, 2 do
  local index = map:get(ARDOUR.DataType("audio"), pin)
  shown[#shown + 1] = index < 64 and tostring(index) or "-"
end
print("map " .. table.concat(shown, ","))
if insert:has_sidechain() then print("sidechain yes") end
close_session()
LUA
  EMRA_SESSION="$1" ardour_lua_run 300 "$work/map.log" "$work/map.lua" || fail "$ardour_lua could not read the input map: $(tail -3 "$work/map.log")"
  grep '^map \|^sidechain ' "$work/map.log"
}

# The checks of the saved session in folder $1 that both formats share: its export spreads the
# mono track to stereo, and a side-chain routed to "CV In" takes the modulation over.
check_mono_track_exports() { # SESSION-FOLDER
  local spread
  # Playback: the session exported with the mono track alone, as Ardour maps it. The LFO runs
  # from the plug-in's start, so only its stereo spread can be checked here: "CV In" fed
  # with the track's own signal would drive both channels alike.
  ardour_export_run 300 "$work/export.log" -b float -o "$work/export.wav" "$1" emra \
    || fail "$ardour_name-export failed: $(tail -5 "$work/export.log")"
  at_most 0.02 "$(peak "$work/export.wav")" || fail "the export of the mono track is silent"
  spread=$(channel_spread "$work/export.wav" 4800)
  at_most 0.05 "$spread" || fail "the export of the mono track is hardly stereo (left and right differ by $spread at most)"
  pass "the exported mono track is spread to stereo by the internal LFO"

  # A side-chain fed by the stereo track's right output, routed to "CV In": both channels
  # follow that CV, so the mono track's two outputs become one but for the clock noise.
  cp -r "$1" "$work/sidechain"
  route_sidechain_from_stereo "$work/sidechain"
  [ "$(mono_track_map "$work/sidechain" | paste -sd' ')" = "map 0,0,1 sidechain yes" ] \
    || fail "the side-chain did not reach \"CV In\": $(mono_track_map "$work/sidechain")"
  ardour_export_run 300 "$work/export-cv.log" -b float -o "$work/export-cv.wav" "$work/sidechain" emra \
    || fail "$ardour_name-export failed: $(tail -5 "$work/export-cv.log")"
  at_most 0.02 "$(peak "$work/export-cv.wav")" || fail "the export with a side-chain is silent"
  spread=$(channel_spread "$work/export-cv.wav" 4800)
  at_most "$spread" 1e-4 || fail "with a side-chain on \"CV In\" the two outputs still differ by $spread: the CV did not take over"
  pass "a side-chain routed to \"CV In\" takes the modulation over: both channels follow it"
}
