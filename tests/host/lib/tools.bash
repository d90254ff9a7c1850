# The host tools a real-host test needs, found by what they are, and a message naming the
# Debian package that provides a missing one on the running release.
#
#   require_tools TOOL...   ends the test (exit 1) at the first TOOL not on PATH
#   find_ardour             the Ardour installed (7, 8, ...; the newest when several are):
#                           sets ardour_lua (its Lua tool, ardourN-lua), ardour_lib (its
#                           library folder, /usr/lib/ardourN, the VST3 scanner in it) and
#                           ardour_name (ardourN: its folders under ~/.config and ~/.cache)

source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/lib/debian-release.bash"
tools_release=$(debian_release_major)

# The Debian package with TOOL on this release (as scripts/install-deps.sh installs it).
tool_package() {
  case "$1" in
    jack_lsp | jack_connect | jack_disconnect) [ "$tools_release" -ge 13 ] && echo jack-example-tools || echo jackd2 ;;
    jackd) echo jackd2 ;;
    jalv | jalv.*) echo jalv ;;
    Xvfb) echo xvfb ;;
    xwininfo | xprop | xdpyinfo) echo x11-utils ;;
    import | convert | compare | identify) echo imagemagick ;;
    lv2info | lv2ls | lv2apply) echo lilv-utils ;;
    lv2_validate) echo lv2-dev ;;
    ardour* | "Ardour"*) echo ardour ;;
    *) echo "$1" ;;
  esac
}

tools_missing() {
  local release="Debian $tools_release"
  [ "$tools_release" != 99 ] || release="Debian testing"
  echo "FAIL: $1 is missing ($release package $(tool_package "$1"); scripts/install-deps.sh installs it)" >&2
  exit 1
}

require_tools() {
  local tool
  for tool in "$@"; do command -v "$tool" >/dev/null || tools_missing "$tool"; done
}

ardour_lua="" ardour_lib="" ardour_name=""
find_ardour() {
  ardour_lua=$(compgen -c | grep -E '^ardour[0-9]+-lua$' | sort -uV | tail -n1 || true)
  [ -n "$ardour_lua" ] || tools_missing "Ardour's Lua tool (ardourN-lua)"
  ardour_name=${ardour_lua%-lua}
  ardour_lib=/usr/lib/$ardour_name
  [ -d "$ardour_lib" ] || {
    echo "FAIL: $ardour_lua is installed but its library folder $ardour_lib is not (Debian package ardour)" >&2
    exit 1
  }
}

# ardour_lua_run SECONDS LOG SCRIPT: runs the Lua SCRIPT in the installed Ardour's Lua tool
# (at most SECONDS), its whole output in LOG, line by line so none is lost if it aborts.
#
# Ardour 8's Lua tool ends, after the script and Ardour's own clean-up, by cancelling every
# thread Ardour started (pthread_cancel_all in luasession's main; Ardour 7 did not register
# these threads for it). One of them, the "MIDNAMLoader" that parses the ~450 MIDI patch files
# Ardour ships, catches every exception while it parses a file (catch (...) in
# MidiPatchManager::load_midi_name_document) and so swallows the cancellation's forced unwind
# when it is still busy then: the C++ runtime aborts the finished process with "FATAL: exception
# not rethrown". That abort, and only that one after the script ran to its end (a line printed
# after it), is Ardour's and is reported as such; the test then checks what the script made.
ardour_lua_run() {
  local seconds=$1 log=$2 script status=0 marker="emra: the script ran to its end"
  script=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
  local wrapper="$log.lua"
  printf 'dofile("%s")\nprint("%s")\n' "$script" "$marker" >"$wrapper"
  timeout "$seconds" stdbuf -oL -eL "$ardour_lua" "$wrapper" >"$log" 2>&1 || status=$?
  rm -f "$wrapper"
  if [ "$status" -eq 134 ] && grep -qx "$marker" "$log" && grep -q '^FATAL: exception not rethrown' "$log"; then
    echo "info: $ardour_lua aborted at exit after the script ended (\"FATAL: exception not rethrown\": Ardour's" \
      "MIDNAMLoader thread cancelled inside its catch (...)); not a fault of the plug-in" >&2
    return 0
  fi
  return "$status"
}

# ardour_export_run SECONDS LOG EXPORT-OPTION...: the installed Ardour's export tool
# (ardourN-export) on a session, at most SECONDS, its whole output in LOG line by line. The
# tool ends as the Lua tool does (SessionUtils::cleanup cancels every thread Ardour started),
# with the same abort while the MIDNAMLoader thread is still busy: that abort, and only after
# the tool said "* Done." (the export written and finished), is reported as Ardour's; the test
# then checks the exported file.
ardour_export_run() {
  local seconds=$1 log=$2 status=0
  shift 2
  timeout "$seconds" stdbuf -oL -eL "$ardour_name-export" "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -eq 134 ] && grep -qx '\* Done\.' "$log" && grep -q 'FATAL: exception not rethrown' "$log"; then
    echo "info: $ardour_name-export aborted at exit after the export was done (\"FATAL: exception not rethrown\":" \
      "Ardour's MIDNAMLoader thread cancelled inside its catch (...)); not a fault of the plug-in" >&2
    return 0
  fi
  return "$status"
}
