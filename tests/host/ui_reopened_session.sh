#!/usr/bin/env bash
# Opening the editor in a reopened session writes only what really differs: the small UI host
# (built here, on a private Xvfb screen) puts a session's port values on the ports, saves and
# restores the plug-in's state as a host reopening the session does, then opens the UI and
# tells it what every port holds. A value written back to a port that already drives the
# plug-in to that value is one a host counts as an edit (Ardour marks the session modified
# as soon as the window opens). Cases: the bundle's own defaults (dsp.ttl), a factory
# preset's port values (presets.ttl), a session saved with an earlier build's Tube level
# default (0.7800001, which the parameter holds as 0.78000003), and ports that show other
# values than the restored state, where exactly those ports must get the restored values.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/servers.bash"
source "$(dirname "$0")/lib/ui-host.bash"
for tool in Xvfb cc; do command -v "$tool" >/dev/null || fail "$tool is missing"; done
start_ui_host_screen

# "index symbol default" of every parameter port, as hosts read dsp.ttl.
awk '/lv2:index/ {i = $2} /lv2:symbol/ {gsub(/[";]/, "", $2); s = $2}
     /lv2:default/ && s != "" {print i, s, $2; s = ""}' "$EMRA_BUNDLE/dsp.ttl" >"$work/ports.txt"
[ "$(wc -l <"$work/ports.txt")" -eq 38 ] || fail "dsp.ttl does not give 38 parameter defaults"
awk '{print $1, $3}' "$work/ports.txt" >"$work/defaults.case"
# Preset 011's values, port by port.
awk 'NR == FNR {port[$2] = $1; next}
     /preset011>/ {on = 1} on && /^$/ {exit}
     on && match($0, /symbol "[^"]+" ; pset:value [^ ]+/) {
       split(substr($0, RSTART, RLENGTH), f, /[" ]+/); print port[f[2]], f[5]}' \
  "$work/ports.txt" "$EMRA_BUNDLE/presets.ttl" >"$work/preset.case"
[ "$(wc -l <"$work/preset.case")" -eq 38 ] || fail "presets.ttl does not give preset 011's 38 values"
awk -v t="$(awk '$2 == "trim" {print $1}' "$work/ports.txt")" '{print $1, ($1 == t ? "0.7800001" : $2)}' \
  "$work/defaults.case" >"$work/older.case"
# The defaults, with Feedback and Tube level showing other values than the state holds.
feedback=$(awk '$2 == "feedback" {print $1}' "$work/ports.txt")
trim=$(awk '$2 == "trim" {print $1}' "$work/ports.txt")
awk -v f="$feedback" -v t="$trim" '{print $0 ($1 == f ? " 0.9" : $1 == t ? " 1.2" : "")}' \
  "$work/defaults.case" >"$work/shown.case"

# Runs the UI host on a case; its writes land in $work/CASE.writes.
opened() {
  "$work/ui_host" "$EMRA_BUNDLE/libEMRA.so" "$EMRA_BUNDLE/" 2 "$work/$1.case" >"$work/$1.log" 2>"$work/$1.err" \
    || fail "the UI host failed on $1: $(tail -3 "$work/$1.err")"
  grep -q '^ready$' "$work/$1.log" || fail "the UI did not start on $1"
  grep '^write' "$work/$1.log" >"$work/$1.writes" || true
}

for case in defaults preset older; do
  opened "$case"
  [ ! -s "$work/$case.writes" ] || fail "opening the UI on the $case wrote: $(head -5 "$work/$case.writes" | tr '\n' ';')"
done
pass "opening the UI after a reopened session's restore writes nothing (the defaults, preset 011, an older default)"

opened shown
sort -u "$work/shown.writes" >"$work/shown.sorted"
[ "$(cut -d' ' -f2 "$work/shown.sorted" | sort -un | tr '\n' ' ')" = "$(printf '%s\n' "$feedback" "$trim" | sort -n | tr '\n' ' ')" ] \
  || fail "ports showing other values got: $(tr '\n' ';' <"$work/shown.sorted")"
awk -v f="$feedback" -v t="$trim" 'NR == FNR {want[$1] = $2; next}
  {d = $3 - want[$2]; if (d < 0) d = -d; if (d > 1e-6) bad = bad " port " $2 ": " $3 " for " want[$2]}
  END {if (bad != "") {print bad; exit 1}}' "$work/defaults.case" "$work/shown.sorted" >&2 \
  || fail "the ports that showed other values did not get the restored ones"
pass "ports showing other values than the restored state get exactly the restored values"
