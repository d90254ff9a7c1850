#!/usr/bin/env bash
# emra-render saving a state over one already there (-s FILE, -S DIR), with real files: a
# save that fails part way (a disk that fills up, a folder it may not write in) leaves the
# old state whole, byte for byte, and it still restores; a save that goes through keeps the
# files' permissions, replaces the file a link names (the link stays a link) and leaves no
# temporary file behind.
source "$(dirname "$0")/lib/common.bash"
cd "$work"
R=$EMRA_RENDER
umask 027

# The old states: every parameter off its default, in files with their own permissions.
"$R" -d 0.1 "${off_default_args[@]}" -s old.ttl -S olddir /dev/null 2>/dev/null || fail "saving the old state"
chmod 600 old.ttl olddir/manifest.ttl
chmod 640 olddir/state.ttl
mkdir ro
cp -a old.ttl olddir ro/
chmod 555 ro ro/olddir

# A disk that fills up after 2 KiB, less than a state takes (SIGXFSZ ignored, so writes
# fail as on a full disk); the rendered audio goes to /dev/null, which no limit applies to.
printf '%s\n' '#!/usr/bin/env bash' "trap '' XFSZ; ulimit -f 2; exec \"\$@\"" >small_disk
chmod +x small_disk
# A read-only folder stops root too once it gives up overriding permissions.
no_override=()
[ "$(id -u)" -ne 0 ] || no_override=(setpriv --bounding-set -dac_override,-dac_read_search,-fowner)
read_only_folder=1
if "${no_override[@]}" touch ro/probe 2>/dev/null; then
  rm -f ro/probe
  read_only_folder=0
  echo "note: the read-only folder cases are skipped (this user writes into a read-only folder)"
fi
sha256sum old.ttl olddir/* ro/old.ttl ro/olddir/* >old.sum

# Fails unless state file or folder $1 restores every parameter off its default.
expect_old_state() {
  "$R" -d 0.1 -l "$1" --values /dev/null >values.txt 2>err.txt || fail "restoring $1: $(cat err.txt)"
  expect_off_default_values values.txt
}

# clang-format off
cases=(
  "a state file on a full disk|cannot save the state to old.ttl|./small_disk $R -d 0.1 -s old.ttl /dev/null"
  "a state folder on a full disk|cannot save the state to olddir: it does not read back whole|./small_disk $R -d 0.1 -S olddir /dev/null"
  "a state file in a read-only folder|cannot save the state to ro/old.ttl: Permission denied|${no_override[*]} $R -d 0.1 -s ro/old.ttl /dev/null"
  "a state folder that is read-only|cannot save the state to ro/olddir: Permission denied|${no_override[*]} $R -d 0.1 -S ro/olddir /dev/null"
  "a state folder that is a file|cannot save the state to old.sum: it is not a folder|$R -d 0.1 -S old.sum /dev/null"
)
# clang-format on
for row in "${cases[@]}"; do
  IFS='|' read -r what pattern command <<<"$row"
  [ "$read_only_folder" -eq 1 ] || [[ "$what" != *read-only* ]] || continue
  status=0
  eval "timeout 20 $command" >out.txt 2>err.txt </dev/null || status=$?
  [ "$status" -ne 0 ] || fail "$what: exit status 0"
  [ "$status" -lt 124 ] || fail "$what: timed out or killed (status $status)"
  grep -q -- "$pattern" err.txt || fail "$what: expected '$pattern', got: $(cat err.txt)"
  sha256sum --quiet -c old.sum || fail "$what: the old state was changed"
  [ -z "$(find . -name '.emra-*')" ] || fail "$what: left behind: $(find . -name '.emra-*')"
done
expect_old_state old.ttl
expect_old_state olddir
pass "${#cases[@]} saves that fail part way: each says why, exits non-zero and leaves the old state whole"

# Saves that go through: the new state in place of the old, each file's permissions kept.
"$R" -d 0.1 -p feedback=0.25 -s old.ttl -S olddir /dev/null 2>err.txt || fail "saving over the old state: $(cat err.txt)"
[ "$(stat -c '%a' old.ttl olddir/manifest.ttl olddir/state.ttl | tr '\n' ' ')" = "600 600 640 " ] \
  || fail "the permissions changed: $(stat -c '%a %n' old.ttl olddir/*)"
for state in old.ttl olddir; do
  "$R" -d 0.1 -l $state --values /dev/null 2>/dev/null | grep -qx 'feedback=0.25' || fail "$state does not hold the new state"
  "$R" -d 0.1 -l $state --values /dev/null 2>/dev/null | grep -qx 'effectMode=0' || fail "$state keeps old values"
done
# A link keeps pointing at the file, which gets the new state; new files get the umask's permissions.
ln -s old.ttl link.ttl
"$R" -d 0.1 -p feedback=0.5 -s link.ttl -S new/dir /dev/null 2>err.txt || fail "saving through a link: $(cat err.txt)"
"$R" -d 0.1 -s new.ttl /dev/null 2>err.txt || fail "saving a new file: $(cat err.txt)"
[ -L link.ttl ] || fail "the link was replaced by a file"
"$R" -d 0.1 -l old.ttl --values /dev/null 2>/dev/null | grep -qx 'feedback=0.5' || fail "the linked file does not hold the new state"
[ "$(stat -c '%a' new.ttl new/dir/state.ttl | tr '\n' ' ')" = "640 640 " ] || fail "new files: $(stat -c '%a %n' new.ttl new/dir/*)"
[ -z "$(find . -name '.emra-*')" ] || fail "left behind: $(find . -name '.emra-*')"
# What is no file is written as it is: the state to a pipe.
"$R" -d 0.1 -s /dev/stdout /dev/null 2>err.txt | grep -q 'StateString>' || fail "no state through a pipe: $(cat err.txt)"
chmod -R u+w ro
pass "saves over a state keep its permissions and links, new ones follow the umask, a pipe gets the state, nothing is left behind"
