#!/usr/bin/env bash
# The built bundle as LV2 hosts see it: identity, ports and the 38 parameters.
source "$(dirname "$0")/lib/common.bash"

info=$(lv2info "$URI") || fail "lv2info does not find $URI"
grep -q "^$URI\$" <<<"$info" || fail "URI missing"
grep -Eq 'Name: +EMRA$' <<<"$info" || fail "name is not EMRA"
grep -Eq 'Author: +zumbrelix$' <<<"$info" || fail "maintainer is not zumbrelix"
grep -Eq 'Author Homepage: +https://zumbrelix.audio/$' <<<"$info" || fail "maintainer's homepage is not https://zumbrelix.audio/"
grep -q 'Author Email' <<<"$info" && fail "the maintainer has no mail address to show"
grep -q 'ui#X11UI' <<<"$info" || fail "no X11 UI"
grep -q 'midi' <<<"$info" && fail "MIDI must not appear"
for sym in audio_in_1 audio_in_2 audio_in_3 audio_out_1 audio_out_2; do
  grep -q "Symbol: *$sym\$" <<<"$info" || fail "port $sym missing"
done
[ "$(grep -c 'lv2core#AudioPort' <<<"$info")" -eq 5 ] || fail "expected 5 audio ports"
pass "identity, maintainer homepage and ports"

ttl="$EMRA_BUNDLE/dsp.ttl"
grep -q 'doap:revision "1.0.0"' "$ttl" || fail "version is not 1.0.0"
grep -A2 'input_group_2$' "$ttl" | grep -q 'lv2:name "CV In"' || fail "side-chain group is not \"CV In\""
grep -B1 -A4 'pg:group plug:input_group_2' "$ttl" | grep -q connectionOptional || fail "CV In must be optional"
pass "version 1.0.0, optional mono side-chain \"CV In\""

# Labels, ranges, defaults and choice names as lilv reads them (lilv keeps them as a set: compare sorted).
"$EMRA_RENDER" --params >"$work/params.tsv" || fail "emra-render --params"
[ "$(wc -l <"$work/params.tsv")" -eq 38 ] || fail "expected 38 parameters, got $(wc -l <"$work/params.tsv")"
if ! diff <(sort "$DATA/parameters.tsv") <(sort "$work/params.tsv"); then
  fail "parameter labels, ranges, defaults or choice names differ"
fi
pass "38 parameters with their labels, ranges, defaults and choice names"

# Host order: the order in which the description lists the writable properties.
sed -n '/patch:writable/,/;/p' "$ttl" | sed '1d; s/[[:space:],;]//g; s/^plug://' | grep -v '^$' >"$work/order.txt"
diff <(cut -f1 "$DATA/parameters.tsv") "$work/order.txt" || fail "host order differs"
pass "host order"
