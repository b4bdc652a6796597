# The headless runner replays the real frame loop deterministically: the same
# seed and keys give the same digest of every table, different keys a
# different one; Escape ends the run after its frame; a bad script is refused.
# Against a golden file it names the first checkpoint that differs and the
# tables that differ there.
# Usage: bash headless_replay.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
build=$(cd "$1" && pwd)
tool="$build/tools/headless/kestrelmoor-headless"
data="$build/run"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
[ -d "$data/datlib" ] || data="$scratch"  # without a data folder every slot stays empty
digest() { "$tool" --data "$data" "$@" | sed -n 's/^digest //p'; }

[ -x "$tool" ] || { echo "FAIL no runner at $tool"; exit 1; }

a=$(digest --frames 150 --seed 3 --keys "5:RETURN,40:F12")
b=$(digest --frames 150 --seed 3 --keys "5:RETURN,40:F12")
c=$(digest --frames 150 --seed 3 --keys "5:RETURN,40:F12,60:F12")
[ -n "$a" ] && [ "$a" = "$b" ]; check "same seed and keys, same digest" $?
[ "$a" != "$c" ]; check "a further key press changes the digest" $?

# Sound changes nothing else: bound to the real library (on the null output),
# the same run gives the same digest.
if [ -f "$data/datlib/voxlet.so" ]; then
  s=$(ALSOFT_DRIVERS=null "$tool" --data "$data" --sound --frames 150 --seed 3 --keys "5:RETURN,40:F12" 2>"$scratch/err")
  echo "$s" | grep -q "^sound VOXLET / ver 0.5$"; check "--sound binds the sound library" $?
  [ "$(echo "$s" | sed -n 's/^digest //p')" = "$a" ]; check "with the sound library bound, the same digest" $?
  [ ! -s "$scratch/err" ]; check "nothing on standard error with sound" $?
fi

out=$("$tool" --data "$data" --frames 500 --keys "5:RETURN,20-30:ESCAPE")
echo "$out" | grep -q "^frames 21 screen 1 frameCounter 21 .*(stopped by Escape)"; check "Escape ends the run after its frame" $?
echo "$out" | grep -Eq "^runFrame us: median [0-9.]+ p95 [0-9.]+ max [0-9.]+"; check "frame times printed" $?

# Enter in frame 5 starts a game; frame 6, the first playing frame, is a
# sixth frame and tops the crowd up by one.
if [ "$data" = "$build/run" ]; then
  "$tool" --data "$data" --frames 6 --keys "5:RETURN" | grep -q "^actors 381 in use$"
  check "after Enter the player and 380 people are in the table" $?
  "$tool" --data "$data" --frames 7 --keys "5:RETURN" | grep -q "^actors 382 in use$"
  check "the first playing frame adds one more" $?
fi

script="$scratch/keys.txt"
printf '# title, then play\n5:RETURN\n40:F12\n' >"$script"
d=$(digest --frames 150 --seed 3 --script "$script")
[ "$d" = "$a" ]; check "a script file plays like the same keys given inline" $?

"$tool" --frames 10 --keys "5:NOSUCHKEY" >/dev/null 2>&1
[ $? = 2 ]; check "an unknown key name is refused" $?
"$tool" --frames 10 --keys "5:MOUSE:x:1" >/dev/null 2>&1
[ $? = 2 ]; check "a malformed mouse item is refused" $?

# Golden files: written, matched, and every kind of difference reported.
keys="seed=3 frames=150 every=10 5:RETURN 40:F12 60:MOUSE:-4:2"
golden="$scratch/golden.digests"
"$tool" --data "$data" --keys "$keys" --write "$golden" >/dev/null
[ "$(grep -c '^frame ' "$golden")" = 15 ]; check "one checkpoint every ten frames" $?
grep -q '^frame 149 .*gameState=[0-9a-f]\{16\}.*random=' "$golden"; check "the last checkpoint holds every table" $?
out=$("$tool" --data "$data" --keys "$keys" --expect "$golden")
[ $? = 0 ] && echo "$out" | grep -q "^replay matches .*: 15 checkpoints"; check "the same run matches its golden file" $?

out=$("$tool" --data "$data" --keys "$keys 70:F12" --expect "$golden")
status=$?
[ $status = 1 ]; check "a changed run fails" $?
echo "$out" | grep -q "^first difference at checkpoint 8 of 15, after frame 79:"; check "the first differing checkpoint is named" $?
echo "$out" | grep -Eq "^  gameState +expected [0-9a-f]{16}  got [0-9a-f]{16}"; check "the differing table is named" $?
echo "$out" | grep -q "^  the same there:.* camera"; check "the tables still the same are listed" $?
echo "$out" | grep -q "Run scripts/update-replays if the change is intended"; check "the fix is named" $?

sed 's/ camera=[0-9a-f]*//' "$golden" >"$scratch/no-camera.digests"
out=$("$tool" --data "$data" --keys "$keys" --expect "$scratch/no-camera.digests")
echo "$out" | grep -Eq "^  camera +not in the golden file"; check "a table the golden file lacks is named" $?
echo "$out" | grep -q "^first difference at checkpoint 1 of 15"; check "from the first checkpoint on" $?

out=$("$tool" --data "$data" --keys "$keys 100:ESCAPE" --expect "$golden")
echo "$out" | grep -q "the run stopped after frame 100, before checkpoint 11 of 15 (frame 109)"; check "a run that stops early is named" $?
out=$("$tool" --data "$data" --keys "$keys 109:ESCAPE" --expect "$golden")
echo "$out" | grep -q "^first difference at checkpoint 11 of 15, after frame 109:"; check "Escape on a checkpoint frame differs there first" $?

echo "frame 9 camera=xyz" >"$scratch/bad.digests"
out=$("$tool" --data "$data" --keys "$keys" --expect "$scratch/bad.digests" 2>&1)
[ $? = 1 ] && echo "$out" | grep -q "not a checkpoint line"; check "a malformed golden file fails" $?
out=$("$tool" --data "$data" --keys "$keys" --expect "$scratch/none.digests" 2>&1)
[ $? = 2 ] && echo "$out" | grep -q "run scripts/update-replays" && ! echo "$out" | grep -q "^frames "
check "a missing golden file is refused before the run and names the fix" $?

finish
