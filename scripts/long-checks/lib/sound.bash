# How loud a sound file is, how far apart two are (sox's statistics), and whether what a host
# made of the check's noise is what emra-render makes of it.
#
#   rms FILE                   the RMS amplitude of FILE
#   rms_between A B            the RMS amplitude of A less B
#   sounds_as_render FILE OPTION...
#                              renders $work/noise.wav through $render with OPTION... and with
#                              the defaults; sets off and off_defaults (FILE's difference rms
#                              from each) and is true when FILE is the first (off below 0.001)
#                              and not the defaults (off_defaults above 0.02)
rms() { sox -V1 "$1" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
rms_between() { sox -V1 -m -v 1 "$1" -v -1 "$2" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }

sounds_as_render() {
  local file=$1
  shift
  "$render" "$@" "$work/noise.wav" "$work/render-want.wav" 2>/dev/null || fail "emra-render $* failed"
  "$render" "$work/noise.wav" "$work/render-defaults.wav" 2>/dev/null || fail "emra-render failed"
  off=$(rms_between "$file" "$work/render-want.wav")
  off_defaults=$(rms_between "$file" "$work/render-defaults.wav")
  awk -v a="$off" -v b="$off_defaults" 'BEGIN {exit !(a < 0.001 && b > 0.02)}'
}
