# The game goes on without its data and says once on standard error what it
# could not find: run from a folder without datlib, one line naming the
# folder and how to start the game; without a file, or with a pipe in its
# place, one line naming the file (a pipe is refused, not waited on); with a
# file that is there but does not decode, or a sound library that does not
# load, one line naming it with the reason. It shows
# the title, plays, and Escape ends it with status 0. The headless runner and
# the data check meet the same pipe without waiting. In the sanitizer build
# the leak check at exit runs every time, so each weapon case is played three
# times there.
# Usage: bash missing_data.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -d "$run/datlib" ] || { echo "FAIL no data folder at $run/datlib"; exit 1; }
useDisplay
headless="$build/tools/headless/kestrelmoor-headless"
datagen="$build/tools/datagen/kestrelmoor-datagen"
rounds=1
sanitizerBuild && rounds=3

# Plays tests/e2e/scripts/brief.keys (Return on the title, a second of play,
# Escape) in the game in folder $1. Sets exitStatus (empty when it did not
# end; the game is then killed).
playBriefly() {
  exitStatus=
  startGameIn "$1" --play "$here/scripts/brief.keys"
  if waitExit "$pid" 60; then
    pid=
  else
    killGame
    exitStatus=
  fi
}

# playCase NAME DIR EXPECTED-STDERR [ROUND]: the game in DIR plays, ends with
# status 0, and standard error holds exactly the expected text.
playCase() {
  local name=$1 dir=$2 expected=$3 round=${4:-}
  playBriefly "$dir"
  [ "${exitStatus:-x}" = 0 ]
  check "$name: the game plays and ends with status 0 (got ${exitStatus:-none})${round:+, round $round}" $?
  [ "$(cat "$scratch/stderr")" = "$expected" ]
  check "$name: standard error says so once${round:+ (round $round)}" $?
  [ "$(cat "$scratch/stderr")" = "$expected" ] || sed 's/^/  stderr: /' "$scratch/stderr" | head -5
}

# name | file removed from datlib
cases="machine gun mesh|model/w_mg.x
bomb mesh|model/w_c4.x
bullet mesh|model/shot.x
present mesh|model/w_pre.x"
while IFS='|' read -r name file; do
  for round in $(seq "$rounds"); do
    dir=$(copyRun missing)
    rm "$dir/datlib/$file"
    playCase "without the $name" "$dir" "kestrelmoor: missing data file ./datlib/$file" "$round"
  done
done <<<"$cases"

mkdir -p "$scratch/elsewhere"
playCase "from a folder without datlib" "$scratch/elsewhere" \
  "kestrelmoor: no datlib folder in $scratch/elsewhere: start the game from the folder that holds it (build/release/run after a build, as scripts/play does)"

dir=$(copyRun pipes)
pipes="bb/smoke.dds sound/hhit.wav voxlet.so map/kmr_vob_map0.x"
for file in $pipes; do
  rm "$dir/datlib/$file"
  mkfifo "$dir/datlib/$file"
done
playCase "with pipes for a picture, a sound, the sound library and the level" "$dir" \
  "$(for file in $pipes; do echo "kestrelmoor: data file ./datlib/$file is not a regular file"; done)"

# Files that are there but do not decode, and a sound library that does not
# load, are named once each with the reason, and the game plays on.
dir=$(copyRun damaged)
head -c "$(stat -c %s "$dir/datlib/kmr_vob_title.bmp")" /dev/zero >"$dir/datlib/title.new"
mv "$dir/datlib/title.new" "$dir/datlib/kmr_vob_title.bmp"
cp "$dir/datlib/passerby2.dds" "$dir/datlib/map/level.new"
mv "$dir/datlib/map/level.new" "$dir/datlib/map/kmr_vob_map0.x"
rm "$dir/datlib/voxlet.so"
echo "not a library" >"$dir/datlib/voxlet.so"
playCase "with the title zeroed, a picture for the level and text for the sound library" "$dir" \
  "kestrelmoor: cannot use data file ./datlib/kmr_vob_title.bmp: all zero bytes
kestrelmoor: cannot use data file ./datlib/voxlet.so: the sound library does not load: not an ELF file
kestrelmoor: cannot use data file ./datlib/map/kmr_vob_map0.x: not a DirectX .x file"

dir=$(copyRun pipes2)
for file in $pipes; do
  rm "$dir/datlib/$file"
  mkfifo "$dir/datlib/$file"
done
timeout 20 "$headless" --data "$dir" --frames 40 --keys 5:RETURN >/dev/null 2>"$scratch/stderr"
status=$?
[ "$status" = 0 ] && grep -q "kestrelmoor-headless: data file ./datlib/map/kmr_vob_map0.x is not a regular file" "$scratch/stderr"
check "the headless runner refuses the pipes without waiting and says so (status $status)" $?

timeout 60 "$datagen" --check "$dir" >"$scratch/out" 2>&1
status=$?
[ "$status" = 1 ] && grep -q "^FAIL picture bb/smoke.dds is not a regular file$" "$scratch/out" &&
  grep -q "^FAIL level map/kmr_vob_map0.x is not a regular file$" "$scratch/out"
check "the data check refuses the pipes without waiting and names them (status $status)" $?

dir=$(copyRun gone)
rm "$dir/datlib/model/w_pre.bmp" "$dir/datlib/sound/hbreak.wav"
timeout 60 "$datagen" --check "$dir" >"$scratch/out" 2>&1
status=$?
[ "$status" = 1 ] && grep -q "^FAIL picture model/w_pre.bmp is missing$" "$scratch/out" &&
  grep -q "^FAIL sound sound/hbreak.wav is missing$" "$scratch/out" && ! grep -q "does not decode" "$scratch/out"
check "the data check calls missing files missing, not undecodable (status $status)" $?
finish
