#!/usr/bin/env bash
# pluginval at strictness 10 on the built LV2 bundle, editor tests included (on a private
# X display). Every check must pass, save two named limits of JUCE's LV2 host below.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/pluginval.bash"

# Two known limits of JUCE's LV2 host, not faults of the plug-in:
#
# 1. "Plugin state restoration": JUCE's LV2 host caches the values of parameters carried as
# LV2 patch properties and refreshes them after a state restore only from control ports
# (updateFromControlPorts in its juce_LV2PluginFormat.cpp). The test sets each parameter,
# restores the saved state and reads the parameter back from that cache at once: it gets
# the value it had just set, whatever the plug-in now holds. It passes only when the test
# before it left those same values (as "Plugin state" does in the default order), so
# repeated, randomised runs report it. The plug-in is right: in the same test pluginval
# reads the plug-in's state back and finds it equal to the restored one (else "Returned
# state differs from that set by host", never excused here), and host.state_restore_running
# restores a state over 38 changed parameters in a running instance through lilv and reads
# every restored value back from the plug-in.
#
# 2. "Allocations during process": JUCE's LV2 host makes a new plug-in instance and restores
# its state in every prepareToPlay; the new instance reports each restored parameter on its
# first run, as it must, and the host copies every event the plug-in sends into a buffer
# for the plug-in's UI, 8 KB reserved and emptied by a 60 Hz timer (Messages::pushMessage).
# Three or four prepares within one tick fill it, and it grows inside the host's
# processBlock: one allocation of twice what it holds (16368 bytes or more), one deletion.
# The plug-in's own allocations are not even seen there (pluginval's operator new is not
# exported to the plug-in), and host.run_allocates_nothing counts every heap call of the
# plug-in's run() in a real host (lilv), restores and fresh instances included: none.
lv2_host_limit() {
  case $1 in
    "Plugin state restoration")
      [[ $2 =~ ^[[:print:]]+\ not\ restored\ on\ setStateInformation\ --\ Expected\ value\ \ within\ 0\.1\ of:\ [-0-9.e]+,\ Actual\ value:\ [-0-9.e]+$ ]] ;;
    "Allocations during process")
      [[ $2 =~ ^Allocations\ occurred\ in\ audio\ thread:\ ([0-9]+)$ ]] || return 1
      local count=${BASH_REMATCH[1]} grown=0 size
      [[ $3 =~ ^(\+[0-9]+-)+$ ]] || return 1
      for size in $(tr -- '+-' ' \n' <<<"$3"); do
        [ "$size" -ge 16368 ] || return 1
        grown=$((grown + 1))
      done
      [ "$count" -eq $((2 * grown)) ] ;;
    *) return 1 ;;
  esac
}
validate_with_pluginval "$EMRA_BUNDLE" lv2_host_limit
