#!/usr/bin/env bash
# The built bundle as LV2 hosts see it: identity, classes, ports and the 38 parameters, each
# a control input port.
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
grep -A4 '^plug:sidechain$' "$ttl" | grep -q 'lv2:name "CV In"' || fail "side-chain group is not \"CV In\""
grep -A4 '^plug:sidechain$' "$ttl" | grep -q 'pg:sideChainOf plug:in_main' || fail "the side-chain group is not the main input's side-chain"
grep -B1 -A4 'pg:group plug:sidechain' "$ttl" | grep -q 'connectionOptional , lv2:isSideChain' \
  || fail "CV In must be an optional side-chain port"
pass "version 1.0.0, optional mono side-chain \"CV In\", declared a side-chain"

# Hosts file it by its classes (lilv reports one of them), and no parameter is a property.
classes=$(LV2_PATH="$LV2_PATH:/usr/lib/lv2" lv2info "$URI") || fail "lv2info with the LV2 vocabularies"
grep -Eq 'Class: +(Delay|Chorus|Flanger) Plugin$' <<<"$classes" || fail "the plug-in has no delay, chorus or flanger class"
grep -q 'patch:writable\|patch:readable' "$ttl" && fail "parameters must not be patch properties"
pass "classes delay, chorus, flanger; no patch properties"

# Labels, ranges, defaults and choice names as lilv reads them (lilv keeps them as a set: compare sorted).
"$EMRA_RENDER" --params >"$work/params.tsv" || fail "emra-render --params"
[ "$(wc -l <"$work/params.tsv")" -eq 38 ] || fail "expected 38 parameters, got $(wc -l <"$work/params.tsv")"
if ! diff <(sort "$DATA/parameters.tsv") <(sort "$work/params.tsv"); then
  fail "parameter labels, ranges, defaults or choice names differ"
fi
pass "38 parameters with their labels, ranges, defaults and choice names"

# Host order: the order of the parameters' control ports (emra-render lists them by index).
cut -f1 "$work/params.tsv" >"$work/order.txt"
diff <(cut -f1 "$DATA/parameters.tsv") "$work/order.txt" || fail "host order differs"
[ "$(grep -c 'lv2core#ControlPort' <<<"$info")" -eq 38 ] || fail "expected 38 control ports"
pass "host order, 38 control ports"

# Kinds as generic UIs read them: choices are integer enumerations, switches toggles, and
# the one knob in real units has its unit.
port_block() { awk -v sym="\"$1\"" '/^\t\[$/ {b=""} {b=b $0 "\n"} $0 ~ "lv2:symbol " sym " ;" {f=1} /^\t\]/ && f {printf "%s", b; exit}' "$ttl"; }
port_block effectMode | grep -q 'lv2:integer , lv2:enumeration' || fail "effectMode is not an integer enumeration"
[ "$(port_block effectMode | grep -o 'rdfs:label' | wc -l)" -eq 3 ] || fail "effectMode has not 3 named choices"
port_block phaseInvert | grep -q 'lv2:toggled' || fail "phaseInvert is not a toggle"
port_block syncTime | grep -q 'lv2:integer' || fail "syncTime is not an integer"
port_block fast | grep -q 'units:unit units:hz' || fail "fast is not in Hz"
port_block feedback | grep -q 'portProperty' && fail "feedback is a continuous knob"
pass "choices are enumerations with their names, switches toggles, Fast Hz in Hz"
