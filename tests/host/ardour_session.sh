#!/usr/bin/env bash
# A headless Ardour session (ardourN-lua of the Ardour installed, dummy audio backend): a stereo track with EMRA,
# values set through Ardour's own controls, the session saved and loaded again. What the
# plug-in holds (its state in the session, read back with emra-render) must be what was
# set, after saving and after the reload; Ardour's controls must read the defaults right
# after adding EMRA, what was set, and after the reload what was saved; choices show their
# names.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/tools.bash"
find_ardour

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
export EMRA_SESSION="$work/session" EMRA_SET="output=0.45 effectMode=2 feedback=0.66 range=1 width=1.5 amount=-0.5"
lua="$(dirname "$0")/lua/ardour_session.lua"
export EMRA_PARAMS="$work/params.tsv"
"$EMRA_RENDER" --params >"$EMRA_PARAMS" || fail "emra-render --params"

ardour() { # STEP
  EMRA_STEP=$1 EMRA_TRACK_LUA="$(dirname "$lua")/emra_track.lua" ardour_lua_run 120 "$work/$1.txt" "$lua" \
    || { cat "$work/$1.txt" >&2; fail "$ardour_lua $1 failed"; }
  grep '^control ' "$work/$1.txt" | cut -d' ' -f2- >>"$work/controls.txt"
  grep '^choices ' "$work/$1.txt" | cut -d' ' -f2- >>"$work/choices.txt" || true
}
# The newest state Ardour saved for the plug-in (a new folder only when the state changed).
newest_state() { ls -d "$work"/session/plugins/*/state* | sort -V | tail -1; }

ardour create
cp -r "$(newest_state)" "$work/created-state"
ardour reload

# The newest saved state of the plug-in, as the plug-in itself reports it.
plugin_values() { # STATE-FOLDER
  "$EMRA_RENDER" -d 0.1 -l "$1" --values "$work/out.wav" 2>/dev/null || fail "cannot restore $1"
}
"$EMRA_RENDER" --params | awk -F'\t' '{print $1 "=" $5}' | sort >"$work/defaults.txt"
printf '%s\n' $EMRA_SET | sort >"$work/set.txt"
join -t= -v1 "$work/defaults.txt" "$work/set.txt" | cat - "$work/set.txt" | sort >"$work/expected.txt"

# Fails unless the ID=VALUE lines on stdin give the values of $1 for every ID of $1.
expect() { # EXPECTED WHAT
  sort >"$work/got.txt"
  join -t= "$1" "$work/got.txt" \
    | awk -F= '$3 == "nan" || $3 == "" {bad=1} {d=$2-$3; if (d<0) d=-d; if (d>1e-4) {print "  " $0; bad=1}} END {exit bad}' \
    >"$work/diff.txt" || { cat "$work/diff.txt" >&2; fail "$2"; }
  [ "$(join -t= "$1" "$work/got.txt" | wc -l)" -eq "$(wc -l <"$1")" ] || fail "$2: values missing"
}

[ "$(grep -c '^fresh ' "$work/controls.txt")" -eq 38 ] || fail "Ardour does not show 38 EMRA controls"
sed -n 's/^set //p' "$work/controls.txt" | expect "$work/set.txt" "Ardour's controls do not read what was set"
pass "38 controls in Ardour; they read what was set through them"

plugin_values "$work/created-state" | expect "$work/expected.txt" "the saved session does not hold what was set"
plugin_values "$(newest_state)" | expect "$work/expected.txt" "after the reload the plug-in does not hold what was set"
pass "the plug-in holds what was set through Ardour, in the saved session and after reloading it"

sed -n 's/^fresh //p' "$work/controls.txt" | expect "$work/defaults.txt" "Ardour's controls do not read the defaults after adding EMRA"
sed -n 's/^reloaded //p' "$work/controls.txt" | expect "$work/expected.txt" "Ardour's controls do not read the saved values after the reload"
pass "Ardour's 38 controls read the defaults after adding EMRA and the saved values after the reload"

# Choices as Ardour lists them: every parameter the plug-in names the values of (choices and
# switches), with the same names.
awk -F'\t' 'NF > 5 {gsub(/, /, ";", $6); print "fresh " $1 " " $6}' "$EMRA_PARAMS" | sort >"$work/want-choices.txt"
grep '^fresh ' "$work/choices.txt" | sort >"$work/got-choices.txt"
grep -q '^fresh phaseInvert 0=Off;1=On$' "$work/got-choices.txt" || fail "Ardour does not show the switch as Off/On"
diff "$work/want-choices.txt" "$work/got-choices.txt" >&2 || fail "Ardour's choice names differ from the plug-in's"
named=$(wc -l <"$work/got-choices.txt")
pass "Ardour lists the names of all $named choice parameters and switches"
