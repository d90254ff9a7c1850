# A scratch home for the programs a real-host test starts: HOME and every XDG folder inside
# the folder given (the test's scratch folder), so whatever they keep there goes with it.
# GTK and Qt write settings and recent-file lists; GLib's settings open dconf's user file
# in the runtime folder (in ~/.cache when none is set), and JUCE reaches them on every
# start on a display through /usr/bin/gsettings (the scale factor, the theme); Ardour
# keeps its configuration, caches and plug-in index; fontconfig may cache fonts.
#
#   scratch_home FOLDER    exports HOME=FOLDER/home, XDG_{CONFIG,CACHE,DATA,STATE}_HOME
#                          inside it and XDG_RUNTIME_DIR=FOLDER/run (private), all made
scratch_home() {
  [ -n "$1" ] && [ "$1" != / ] || { echo "scratch_home: no scratch folder given" >&2; return 1; }
  export HOME="$1/home" XDG_CONFIG_HOME="$1/home/.config" XDG_CACHE_HOME="$1/home/.cache" \
    XDG_DATA_HOME="$1/home/.local/share" XDG_STATE_HOME="$1/home/.local/state" XDG_RUNTIME_DIR="$1/run"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}
