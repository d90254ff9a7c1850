#!/usr/bin/env bash
# A headless Ardour session (ardourN-lua of the Ardour installed, dummy audio backend): a stereo track with EMRA,
# values set through Ardour's own controls, the session saved and loaded again. What the
# plug-in holds (its state in the session, read back with emra-render) must be what was
# set, after saving and after the reload; Ardour's controls must read what was set.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/tools.bash"
find_ardour

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
export EMRA_SESSION="$work/session" EMRA_SET="output=0.45 effectMode=2 feedback=0.66 range=1 width=1.5 amount=-0.5"
lua="$(dirname "$0")/lua/ardour_session.lua"

ardour() { # STEP
  EMRA_STEP=$1 EMRA_TRACK_LUA="$(dirname "$lua")/emra_track.lua" ardour_lua_run 120 "$work/$1.txt" "$lua" \
    || { cat "$work/$1.txt" >&2; fail "$ardour_lua $1 failed"; }
  grep '^control ' "$work/$1.txt" | cut -d' ' -f2- >>"$work/controls.txt"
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

# What Ardour's controls show on their own (its 7.x releases keep only what they set).
for when in fresh reloaded; do
  echo "info: Ardour's controls, $when: $(grep "^$when " "$work/controls.txt" | cut -d' ' -f2 | sort | head -4 | tr '\n' ' ')..."
done
