#!/usr/bin/env bash
# emra-render on bad arguments and unlucky files: every failure ends within seconds with a
# non-zero status and its own message (no hang, no crash, no silent success), no file it
# reads is ever written, and both ends of the sample-rate range render.
source "$(dirname "$0")/lib/common.bash"
cd "$work"

sox -V1 -n -r 48000 -c 2 -b 32 -e floating-point in.wav synth 0.2 sine 300 vol 0.5
sox -V1 -n -r 44100 -c 1 -b 32 -e floating-point cv44.wav synth 0.2 sine 3
"$EMRA_RENDER" -d 0.2 -s state.ttl state.wav 2>/dev/null || fail "saving a state"
head -c "$(($(wc -c <state.ttl) / 2))" state.ttl >cut.ttl
sed "s|$URI|urn:another:plugin|g" state.ttl >other.ttl
mkfifo fifo fifo.wav
mkdir fifodir && mkfifo fifodir/state.ttl
ln in.wav hard.wav
ln -s in.wav link.wav
for rate in 7999 8000 768000 768001; do
  sox -V1 -n -r $rate -c 2 -b 32 -e floating-point at$rate.wav synth 0.05 sine 300 vol 0.5
done
sha256sum in.wav cv44.wav state.ttl cut.ttl other.ttl >inputs.sum

# A disk that fills up: writes past 2 KiB, less than a state takes, fail (SIGXFSZ ignored,
# so they fail as on a full disk instead of killing the process). The rendered audio goes
# to /dev/null, which no limit applies to.
printf '%s\n' '#!/usr/bin/env bash' "trap '' XFSZ; ulimit -f 2; exec \"\$@\"" >small_disk
chmod +x small_disk

# expect_failure WHAT PATTERN COMMAND...: COMMAND fails within 20 s by its own exit (no
# signal, no timeout), saying PATTERN.
expect_failure() {
  local what=$1 pattern=$2 status=0
  shift 2
  timeout 20 "$@" >out.txt 2>err.txt </dev/null || status=$?
  [ "$status" -ne 124 ] || fail "$what: still running after 20 s"
  [ "$status" -ne 0 ] || fail "$what: exit status 0"
  [ "$status" -lt 128 ] || fail "$what: killed by signal $((status - 128))"
  grep -q -- "$pattern" err.txt || fail "$what: expected '$pattern', got: $(cat err.txt)"
}

R=$EMRA_RENDER
# clang-format off
cases=(
  "state to a full device|cannot save the state to /dev/full: No space left|$R -d 0.1 -s /dev/full x.wav"
  "state file on a full disk|cannot save the state to small.ttl|./small_disk $R -d 0.1 -s small.ttl /dev/null"
  "state folder on a full disk|cannot save the state to smalldir: it does not read back whole|./small_disk $R -d 0.1 -S smalldir /dev/null"
  "audio to a full device|cannot write /dev/full: System error : No space left|$R -d 0.1 /dev/full"
  "a state cut short|the state cut.ttl holds none of the plug-in's data|$R -d 0.1 -l cut.ttl x.wav"
  "a state that is no state|cannot read state in.wav|$R -d 0.1 -l in.wav x.wav"
  "a state of another plug-in|the state other.ttl is not a state of $URI|$R -d 0.1 -l other.ttl x.wav"
  "a FIFO as state|the state fifo is not a regular file|$R -d 0.1 -l fifo x.wav"
  "a FIFO in a state folder|the state fifodir/state.ttl is not a regular file|$R -d 0.1 -l fifodir x.wav"
  "a FIFO as input|the input fifo.wav is not a regular file|$R fifo.wav x.wav"
  "a FIFO as CV|the CV file fifo.wav is not a regular file|$R -d 0.1 -c fifo.wav x.wav"
  "an empty preset URI|--preset '' is no preset URI|$R -d 0.1 --preset '' x.wav"
  "an unknown preset|cannot read state urn:no:such:preset|$R -d 0.1 --preset urn:no:such:preset x.wav"
  "length NaN|-d nan: the length is a number of seconds|$R -d nan x.wav"
  "length infinite|-d inf: the length|$R -d inf x.wav"
  "length negative|-d -1: the length|$R -d -1 x.wav"
  "length with units|-d 2s: the length|$R -d 2s x.wav"
  "length under one frame|-d 1e-09 is shorter than one frame|$R -d 1e-9 x.wav"
  "rate NaN|-r nan: the sample rate is a number of Hz, 8000 to 768000|$R -r nan x.wav"
  "rate below the range|-r 7999: the sample rate|$R -r 7999 x.wav"
  "rate above the range|-r 768001: the sample rate|$R -r 768001 x.wav"
  "input rate below the range|the input at7999.wav is at 7999 Hz; EMRA runs at 8000 to 768000 Hz|$R at7999.wav x.wav"
  "input rate above the range|the input at768001.wav is at 768001 Hz|$R at768001.wav x.wav"
  "block size past 32 bits|-b 4294967297: the block size is a whole number of frames, 1 to 65536|$R -b 4294967297 x.wav"
  "block size 0|-b 0: the block size|$R -b 0 x.wav"
  "block size with a fraction|-b 2.5: the block size|$R -b 2.5 x.wav"
  "a change past the end|-p feedback@9600: the input has only 9600 frames|$R -d 0.2 -p feedback=0.5@9600 x.wav"
  "a change far past the end|bad parameter setting|$R -d 0.2 -p feedback=0.5@99999999999999999999 x.wav"
  "a restore past the end|-l state.ttl@20000: the input has only 9600 frames|$R -d 0.2 -l state.ttl@20000 x.wav"
  "CV at another rate|the CV file cv44.wav is at 44100 Hz, the input at 48000 Hz|$R -c cv44.wav in.wav x.wav"
  "the output forgotten|in.wav exists and no INPUT was given|$R in.wav"
  "the output is the input|the output in.wav is the input in.wav|$R in.wav in.wav"
  "the output is a hard link to the input|the output hard.wav is the input in.wav|$R in.wav hard.wav"
  "the output is a symbolic link to the input|the output link.wav is the input in.wav|$R in.wav link.wav"
  "the output is the CV file|the output in.wav is the CV file in.wav|$R -d 0.2 -c in.wav in.wav"
  "the saved state is the loaded one|the state file to save state.ttl is the state state.ttl|$R -d 0.1 -l state.ttl -s state.ttl x.wav"
  "the saved state is the input|the state file to save ./in.wav is the input in.wav|$R -s ./in.wav in.wav x.wav"
  "the state folder holds the loaded state|the state to save ./state.ttl is the state state.ttl|$R -d 0.1 -l state.ttl -S . x.wav"
)
# clang-format on
for row in "${cases[@]}"; do
  IFS='|' read -r what pattern command <<<"$row"
  eval "expect_failure \"\$what\" \"\$pattern\" $command"
  [ ! -e x.wav ] || [ "$what" = "state to a full device" ] || fail "$what: x.wav was written"
  rm -f x.wav
done
sha256sum --quiet -c inputs.sum || fail "an input file was changed"
pass "${#cases[@]} failures, each with its own message and a non-zero exit; no input written"

# Both ends of the range render, at the file's rate and from the demo.
for rate in 8000 768000; do
  "$R" at$rate.wav out$rate.wav 2>err.txt || fail "$rate Hz input: $(cat err.txt)"
  [ "$(soxi -V1 -r out$rate.wav)" = $rate ] || fail "$rate Hz input: output at another rate"
  "$R" -r $rate -d 0.05 demo$rate.wav 2>err.txt || fail "$rate Hz demo: $(cat err.txt)"
  grep -q " 0 non-finite samples" err.txt || fail "$rate Hz demo: $(cat err.txt)"
done
# The demo over an existing file when asked for with -d, and an unlimited save still works.
"$R" -d 0.1 -s big.ttl -S bigdir demo8000.wav 2>err.txt || fail "saving at full size: $(cat err.txt)"
"$R" -d 0.1 -l bigdir --values x.wav >/dev/null 2>err.txt || fail "restoring the state folder: $(cat err.txt)"
pass "8000 Hz and 768000 Hz render from a file and from the demo; whole saves go through"

# A relative folder on LV2_PATH (lilv takes each folder as a URI) is read from the current
# folder, with an absolute one and an empty entry beside it.
parent=$(dirname "$LV2_PATH") lv2=$(basename "$LV2_PATH")
for path in "$lv2" "./$lv2" "../$(basename "$parent")/$lv2" ":$lv2:/nonexistent"; do
  status=0
  (cd "$parent" && LV2_PATH=$path timeout 20 "$R" -d 0.1 "$work/relative.wav") 2>err.txt || status=$?
  [ "$status" -eq 0 ] || fail "LV2_PATH=$path: status $status: $(cat err.txt)"
done
pass "relative folders on LV2_PATH are found from the current folder"
