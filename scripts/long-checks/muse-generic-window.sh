#!/usr/bin/env bash
# MusE 4.1's generic window for EMRA, as a user works with it (MusE on a private X screen and
# its own JACK server on the dummy driver, a scratch home). A song with EMRA in the rack of
# its output track and EMRA's generic window open is loaded, and:
#   - the song MusE saves lists all 38 parameters with the plug-in's defaults (the values its
#     generic window shows), and the plug-in state MusE saved with it renders as the defaults;
#   - Feedback typed into the generic window (0.9) and Effect Mode chosen there with the arrow
#     key (Flanger) reach the plug-in: the state MusE saves then renders exactly as
#     emra-render -p feedback=0.9 -p effectMode=1, and the song's controls hold the two values
#     and the defaults for the rest;
#   - the song saved so, opened again, gives them back: saved once more, its controls and the
#     plug-in's state are the same values and sound.
# The window is driven by keyboard focus (Tab order), not by pixel positions.
# Needs the Debian packages muse and jackd2 (and xvfb, xdotool, imagemagick, python3, sox) and
# a built bundle:  scripts/long-checks/muse-generic-window.sh [build]
# EMRA_SCREENSHOTS, when set, names a folder that receives a picture of the screen after each
# step.
set -euo pipefail
lib="$(dirname "$0")/lib"
source "$lib/built-bundle.bash" "${1:-}"
source "$lib/scratch-session.bash"
shot_prefix=muse-
source "$lib/screen.bash"
source "$lib/windows.bash"
source "$lib/sound.bash"
require_tools muse jackd jack_lsp Xvfb xdotool import python3 sox

# MusE's own JACK server, on JACK's dummy driver: it needs no sound card (MusE's own dummy
# driver needs /dev/rtc or the ALSA timer, which a container may not have). What the server
# and its clients leave in /dev/shm goes with the scratch session.
export JACK_DEFAULT_SERVER="emra-muse-$$"
scratch_session "$JACK_DEFAULT_SERVER"
start_screen
start_jackd jack_pid 1024
pids+=("$jack_pid")

# A song as MusE writes it: the output track "Out 1" with EMRA in its rack and EMRA's generic
# window open (no control values and no plug-in state: the plug-in starts at its defaults).
song="$work/emra.med"
cat >"$song" <<XML
<?xml version="1.0"?>
<muse version="3.3">
  <song>
    <info></info>
    <showinfo>0</showinfo>
    <cpos>0</cpos>
    <rpos>12288</rpos>
    <lpos>0</lpos>
    <master>1</master>
    <len>230400</len>
    <sampleRate>48000</sampleRate>
    <AudioOutput>
      <name>Out 1</name>
      <channels>2</channels>
      <selected>1</selected>
      <plugin uri="$uri" label="EMRA" channel="2">
        <gui>1</gui>
        <geometry x="0" y="0" w="480" h="1000"></geometry>
        </plugin>
      </AudioOutput>
    <tempolist fix="500000">
      <tempo at="21474837">
        <tick>0</tick>
        <val>500000</val>
        </tempo>
      </tempolist>
    <siglist>
      <sig at="21474836">
        <tick>0</tick>
        <nom>4</nom>
        <denom>4</denom>
        </sig>
      </siglist>
    </song>
  </muse>
XML

# Starts MusE on the song and waits for its main window and EMRA's generic window ($main,
# $generic).
# -R: a fresh plug-in cache; -J: no JACK of its own; -F, -p, -S, -N, -I: no MIDI devices and no
# LADSPA, MESS, VST or DSSI scan (LV2 only).
start_muse() {
  muse -R -j -J -F -p -S -N -I "$song" >>"$work/muse.log" 2>&1 &
  muse_pid=$!
  pids+=("$muse_pid")
  main=$(wait_window 90 --name '^MusE Project: emra') || { tail -5 "$work/muse.log" >&2; fail "MusE did not open the song"; }
  generic=$(wait_window 30 --name '^Out 1: EMRA') || fail "MusE did not open EMRA's generic window"
  sleep 3
  # MusE's tip of the day, when it comes up, goes away.
  for id in $(xdotool search --name "^Did you know" 2>/dev/null); do xdotool windowclose "$id" 2>/dev/null || true; done
  sleep 1
}
start_muse
shot opened

"$render" --params >"$work/params.tsv"
sox -n -r 48000 -c 2 -b 16 "$work/noise.wav" synth 1 pinknoise vol 0.3

# Saves the song (Ctrl+S in the main window) and waits for MusE to have written it again.
save_song() {
  local before
  before=$(stat -c %Y.%s "$song" 2>/dev/null || true)
  xdotool windowfocus --sync "$main"
  sleep 0.5
  xdotool key ctrl+s
  for _ in $(seq 100); do
    [ "$(stat -c %Y.%s "$song" 2>/dev/null || true)" != "$before" ] && grep -q '</muse>' "$song" && break
    sleep 0.2
  done
  sleep 1
  grep -q "<customData>" "$song" || fail "the song MusE saved holds no EMRA state"
  cp "$song" "$work/$1.med"
}

# Compares the song's EMRA controls with the defaults, changed by the NAME=VALUE pairs given
# (names as MusE shows them, the parameters' labels), and writes the plug-in state MusE saved
# with the song as a state file emra-render restores ($1.ttl).
check_song() {
  local saved=$1
  shift
  python3 - "$work/$saved.med" "$work/params.tsv" "$work/$saved.ttl" "$uri" "$@" <<'PY'
import base64, re, sys, zlib
song, params, state_out, uri = sys.argv[1:5]
changes = dict(a.split("=", 1) for a in sys.argv[5:])
text = open(song).read()
plugin = re.search(r'<plugin uri="%s".*?</plugin>' % re.escape(uri), text, re.S)
if not plugin:
    sys.exit("the song holds no EMRA")
plugin = plugin.group(0)
controls = dict(re.findall(r'<control name="([^"]*)" val="([^"]*)"', plugin))
bad = []
labels = []
for line in open(params):
    fields = line.rstrip("\n").split("\t")
    label, default = fields[1], fields[4]
    labels.append(label)
    want = float(changes.get(label, default))
    if label not in controls:
        bad.append("%s missing" % label)
    elif abs(float(controls[label]) - want) > 1e-5:
        bad.append("%s=%s (want %g)" % (label, controls[label], want))
if len(controls) != len(labels):
    bad.append("%d controls, %d parameters" % (len(controls), len(labels)))
if bad:
    sys.exit("the song's EMRA controls: " + ", ".join(bad))
# MusE keeps the plug-in's state as Qt's compressed stream (4 bytes of length, then zlib) in
# base64; EMRA's own state string is the one long run of its base64 alphabet in it.
blob = base64.b64decode(re.sub(r"\s", "", re.search(r"<customData>(.*?)</customData>", plugin, re.S).group(1)))
strings = re.findall(rb"[0-9]+\.[A-Za-z0-9+/.]{64,}", zlib.decompress(blob[4:]))
if len(strings) != 1:
    sys.exit("no EMRA state string in the saved plug-in state")
with open(state_out, "w") as f:
    f.write("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
            "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
            "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
            "<urn:emra:muse-state>\n\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n"
            "\tstate:state [\n\t\t<%s:StateString> \"%s\"\n\t] .\n" % (uri, uri, strings[0].decode()))
print("%d controls, as expected" % len(controls))
PY
}
# The state saved as $1 must render as emra-render with the options after it.
check_render() {
  local saved=$1
  shift
  "$render" -l "$work/$saved.ttl" "$work/noise.wav" "$work/$saved.wav" 2>/dev/null || fail "emra-render cannot restore the state MusE saved ($saved)"
  "$render" "$@" "$work/noise.wav" "$work/$saved-want.wav" 2>/dev/null || fail "emra-render $* failed"
  local off
  off=$(rms_between "$work/$saved.wav" "$work/$saved-want.wav")
  awk -v d="$off" 'BEGIN {exit !(d < 1e-6)}' || fail "the plug-in in MusE ($saved) does not sound as emra-render $* (difference rms $off)"
  echo "$off"
}

save_song opened
result=$(check_song opened) || fail "after loading: ${result:-see above}"
off=$(check_render opened)
echo "ok: MusE lists EMRA's 38 parameters at their defaults ($result), and the plug-in holds them (render difference rms $off)"
"$render" "$work/noise.wav" "$work/defaults.wav" 2>/dev/null

# Feedback is the third field in the window's Tab order (Delay Time, Effect Mode, Feedback):
# its value typed and entered; then one field back, Effect Mode, one choice down.
xdotool windowfocus --sync "$generic"
sleep 0.5
xdotool key Tab Tab Tab ctrl+a
xdotool type --delay 50 0.9
xdotool key Return
sleep 0.5
xdotool key shift+Tab Down
sleep 1
shot changed
save_song changed
result=$(check_song changed Feedback=0.9 "Effect Mode=1") || fail "after the change in the generic window: ${result:-see above}"
off=$(check_render changed -p feedback=0.9 -p effectMode=1)
moved=$(rms_between "$work/changed.wav" "$work/defaults.wav")
awk -v d="$moved" 'BEGIN {exit !(d > 0.01)}' || fail "the change in MusE's generic window did not change the sound (difference rms $moved from the defaults)"
echo "ok: Feedback 0.9 and Effect Mode Flanger set in MusE's generic window reach the plug-in: its state renders as emra-render -p feedback=0.9 -p effectMode=1 (difference rms $off; $moved from the defaults)"

# The saved song opened again; the file is moved away, so what is checked is MusE's new save.
stop_process muse_pid
start_muse
shot reopened
mv "$song" "$work/before-reopening.med"
save_song reopened
result=$(check_song reopened Feedback=0.9 "Effect Mode=1") || fail "after opening the saved song again: ${result:-see above}"
off=$(check_render reopened -p feedback=0.9 -p effectMode=1)
echo "ok: the song opened again gives back Feedback 0.9 and Flanger, in MusE's controls and in the plug-in (difference rms $off)"
