#!/usr/bin/env bash
# Ardour, headless (the installed ardourN-lua, dummy backend): an automation lane on EMRA's
# Mix in Play, dry for the first second, a ramp to fully wet over the next 1.5 s, wet after
# it, followed in an export of the session. What EMRA was given (the same export with EMRA
# switched off) rendered by emra-render fully dry and fully wet must be the export before
# and after the ramp; during the ramp the export moves from the one to the other as the
# lane does (Mix is a linear crossfade, and the modulation and the clock noise are off, so
# the sound does not depend on when the plug-in started).
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/ardour.bash"

# Ardour's own 32-bit float WAV format (its "BWAV 32float Export"), in a preset of the
# scratch configuration: the shipped WAV preset is 16-bit and dithered.
float_format=20b4ab09-6452-4cb3-bd66-b921cdbd2942
preset=5e3c9a8e-0c3b-4f5e-9a55-e3ad0f10a7c1
grep -qs "id=\"$float_format\"" /usr/share/"$ardour_name"/export/*.format \
  || fail "Ardour's 32-bit float WAV export format is missing from /usr/share/$ardour_name/export"
mkdir -p "$XDG_CONFIG_HOME/$ardour_name/export"
cat >"$XDG_CONFIG_HOME/$ardour_name/export/emra-float.preset" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$preset" name="EMRA float WAV">
  <ExportFormat id="$float_format"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
XML

fixed=(cvLevel=0 imperfection=0 target=0)
export EMRA_SESSION="$work/session" EMRA_PARAMS="$work/params.tsv" EMRA_TRACK_LUA="$ARDOUR_LUA_DIR/emra_track.lua" \
  EMRA_SET="${fixed[*]}" EMRA_LANE=dryWet EMRA_RAMP="0=0 1=0 2.5=1 10=1" EMRA_EXPORT_PRESET=$preset
"$EMRA_RENDER" --params >"$EMRA_PARAMS" || fail "emra-render --params"
ardour_lua_run 300 "$work/ardour.log" "$ARDOUR_LUA_DIR/ardour_ramp_export.lua" \
  || fail "$ardour_lua failed: $(grep -v '^\[INFO\]' "$work/ardour.log" | tail -3)"
for name in dry lane; do
  grep -qx "export[[:space:]]$name[[:space:]]true" "$work/ardour.log" || fail "the $name export failed: $(grep '^export' "$work/ardour.log")"
  [ -f "$work/session/out/$name.wav" ] || fail "the $name export wrote no file"
done
dry="$work/session/out/dry.wav" lane="$work/session/out/lane.wav"
at_most 0.02 "$(peak "$dry")" || fail "the dry export is silent: nothing reached EMRA"

args=()
for s in "${fixed[@]}"; do args+=(-p "$s"); done
"$EMRA_RENDER" "${args[@]}" -p dryWet=0 "$dry" "$work/at-0.wav" 2>"$work/render.log" || fail "emra-render: $(cat "$work/render.log")"
"$EMRA_RENDER" "${args[@]}" -p dryWet=1 "$dry" "$work/at-1.wav" 2>"$work/render.log" || fail "emra-render: $(cat "$work/render.log")"

# From 48 kHz stereo float files: the largest difference of the export from the dry render
# in 0.1 s to 0.95 s and from the wet render in 2.6 s to 3.95 s, the smallest difference
# between the two renders there, and per 0.125 s window of the ramp how far the export has
# moved from the dry render toward the wet one (the RMS of export - dry over that of
# wet - dry) beside the lane's value at the window's centre.
perl -e '
  sub load { open my $f, "-|", "sox", "-V1", $_[0], "-t", "f32", "-" or die; local $/; [unpack "f<*", <$f>] }
  my ($e, $a, $b) = map { load($_) } @ARGV;
  die "the export and the renders differ in length\n" unless @$e == @$a && @$e == @$b && @$e >= 2 * 4 * 48000;
  sub frames { my ($from, $to) = @_; (2 * int($from * 48000)) .. (2 * int($to * 48000) - 1) }
  my ($start, $end, $apart) = (0, 0, 0);
  for my $i (frames(0.1, 0.95)) { my $d = abs($e->[$i] - $a->[$i]); $start = $d if $d > $start }
  for my $i (frames(2.6, 3.95)) { my $d = abs($e->[$i] - $b->[$i]); $end = $d if $d > $end }
  for my $i (frames(0.1, 3.95)) { my $d = abs($a->[$i] - $b->[$i]); $apart = $d if $d > $apart }
  printf "start %.3g\nend %.3g\napart %.3g\n", $start, $end, $apart;
  for (my $t = 1.0; $t < 2.5 - 1e-9; $t += 0.125) {
    my ($moved, $span) = (0, 0);
    my $heard = 0;
    for my $i (frames($t, $t + 0.125)) { $moved += ($e->[$i] - $a->[$i]) ** 2; $span += ($b->[$i] - $a->[$i]) ** 2; $heard += $e->[$i] ** 2 }
    die sprintf("the dry and the wet render are the same from %.3f s to %.3f s (the export there: RMS %.3g)\n",
                $t, $t + 0.125, sqrt($heard / (2 * 0.125 * 48000))) if $span == 0;
    printf "window %.4f %.4f\n", ($t + 0.0625 - 1.0) / 1.5, sqrt($moved / $span);
  }' "$lane" "$work/at-0.wav" "$work/at-1.wav" >"$work/compare.txt" 2>"$work/compare.err" \
  || fail "cannot compare the export with the renders: $(cat "$work/compare.err"); dry export peak $(peak "$dry")"
value() { sed -n "s/^$1 //p" "$work/compare.txt"; }

at_most 0.05 "$(value apart)" || fail "the dry and the wet render hardly differ ($(value apart)): the check would prove nothing"
at_most "$(value start)" 1e-4 || fail "before the ramp the export is not EMRA fully dry: it differs from the render by $(value start)"
at_most "$(value end)" 1e-4 || fail "after the ramp the export is not EMRA fully wet: it differs from the render by $(value end)"
pass "the export is EMRA's render at Mix 0 before the ramp and at Mix 1 after it (largest differences $(value start), $(value end))"

awk '$1 == "window" { d = $3 - $2; if (d < 0) d = -d; if (d > 0.03) bad = 1; if ($3 < last) bad = 1; last = $3 }
     END { exit bad }' "$work/compare.txt" \
  || { sed -n 's/^window /  lane, export: /p' "$work/compare.txt" >&2; fail "during the ramp the export does not follow the lane"; }
pass "during the ramp the export moves from dry to wet as the lane does (12 windows within 0.03 of the lane)"
