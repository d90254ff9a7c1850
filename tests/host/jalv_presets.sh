#!/usr/bin/env bash
# jalv, a real LV2 host, offers the 152 factory presets by name (its Presets menu and its
# console's "presets" command list the same), and none without a name.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/scratch-host.bash"
source "$(dirname "$0")/lib/servers.bash"
require_tools jalv jackd jack_lsp

# A scratch home, and a JACK server of our own.
export JACK_DEFAULT_SERVER="emra-presets-$$"
scratch_host_begin "$work" "$JACK_DEFAULT_SERVER"
export TMPDIR="$work"
start_jackd jackd_pid
pids+=("$jackd_pid")

# jalv's console reads commands from standard input; it answers "presets" with one
# "<URI> (label)" line per preset (line-buffered, so nothing is cut off when it quits).
{ sleep 2; echo presets; sleep 2; } | timeout 60 stdbuf -oL jalv "$URI" >"$work/jalv.log" 2>&1 || true
grep -o "<\?$URI:preset[0-9]* (.*)" "$work/jalv.log" | sed 's/^<//' | sort >"$work/presets.txt"
[ "$(wc -l <"$work/presets.txt")" -eq 152 ] || fail "jalv lists $(wc -l <"$work/presets.txt") presets: $(tail -3 "$work/jalv.log")"
grep -q 'has no rdfs:label' "$work/jalv.log" && fail "jalv found a preset without a name"
grep -qxF "$URI:preset001 (001 Tape drift)" "$work/presets.txt" || fail "preset 001 is not \"001 Tape drift\""
grep -qxF "$URI:preset152 (152 Feedback Lab · Tide)" "$work/presets.txt" || fail "preset 152 is not \"152 Feedback Lab · Tide\""
awk '{ n = substr($1, length($1) - 2); if (substr($2, 2, 3) != n) bad = 1 } END { exit bad }' "$work/presets.txt" \
  || fail "a preset's label does not carry its number"
pass "jalv offers 152 named presets"
