#!/usr/bin/env bash
# The install step of scripts/setup.sh into scratch folders: a reinstall replaces what the
# last install put into the bundle and nothing else, so a preset the user saved there
# survives; without LV2_PATH the bundle goes to ~/.lv2 of the (scratch) HOME.
source "$(dirname "$0")/lib/common.bash"
install="$EMRA_SOURCE/scripts/install-bundle.sh"

# The bundle to install from: a copy of the built one, with a file the next version drops.
cp -R "$EMRA_BUNDLE" "$work/EMRA.lv2"
echo old >"$work/EMRA.lv2/presets/999 Dropped.xml"
same_as_built() { diff -r -x .installed-files -x "My sound.xml" -x notes.txt "$work/EMRA.lv2" "$1" >/dev/null; }

export HOME="$work/home"
installed=$(env -u LV2_PATH "$install" "$work/EMRA.lv2") || fail "first install"
[ "$installed" = "$HOME/.lv2/EMRA.lv2" ] || fail "installed to $installed, not ~/.lv2"
same_as_built "$installed" || fail "the installed bundle differs from the one installed"
pass "installed into ~/.lv2 of HOME"

echo mine >"$installed/presets/My sound.xml"
echo notes >"$installed/notes.txt"
rm "$work/EMRA.lv2/presets/999 Dropped.xml"
echo '<!-- changed -->' >>"$work/EMRA.lv2/presets/017 Regeneration.xml"
env -u LV2_PATH "$install" "$work/EMRA.lv2" >/dev/null || fail "reinstall"
[ "$(cat "$installed/presets/My sound.xml")" = mine ] || fail "the user's preset in presets/ is gone"
[ "$(cat "$installed/notes.txt")" = notes ] || fail "the user's file in the bundle is gone"
[ ! -e "$installed/presets/999 Dropped.xml" ] || fail "a file the new version dropped is still there"
same_as_built "$installed" || fail "the reinstalled bundle is not the new one"
[ "$(find "$installed/presets" -name '*.xml' | wc -l)" -eq 137 ] || fail "presets/ should hold 136 factory files and the user's"
pass "reinstall replaced its own files, kept the user's, removed the dropped one"

installed=$(LV2_PATH="$work/lv2:$work/other" "$install" "$work/EMRA.lv2") || fail "install on LV2_PATH"
[ "$installed" = "$work/lv2/EMRA.lv2" ] || fail "installed to $installed, not the first LV2_PATH entry"
[ ! -e "$work/other" ] || fail "a later LV2_PATH entry was touched"
LV2_PATH="$work/lv2" lv2info "$URI" >/dev/null || fail "the installed bundle does not load"
pass "installed into the first LV2_PATH entry, and it loads"
