# A game played live through the real window's keyboard and mouse (xdotool)
# and recorded with --record: the recording holds the seed, the keys and the
# mouse motion the game read, and played back it is the same game: the
# headless runner and the real program (--play) reach the same digest line
# as the live game printed at its end (--digest). A recording killed
# mid-game keeps what it recorded.
# Usage: bash record_replay.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -d "$run/datlib" ] || { echo "FAIL no data folder at $run/datlib"; exit 1; }
useDisplay
headless="$build/tools/headless/kestrelmoor-headless"
rec="$scratch/live.keys"

# The frames the recording holds so far: its frames= field, rewritten after every frame.
recorded() { awk -F= '/^frames=/ { print $2 + 0; exit }' "$rec" 2>/dev/null; }
atLeast() { [ "$(recorded)" -ge "$1" ] 2>/dev/null; }
# waitFrames N: until N more frames have been recorded.
waitFrames() {
  local target=$(($(recorded) + $1))
  waitFor 60 "frame $target of the recording" atLeast "$target"
}
# hold KEY N: KEY down for N recorded frames.
hold() {
  xdotool keydown "$1" 2>/dev/null
  waitFrames "$2"
  xdotool keyup "$1" 2>/dev/null
}

startGame --record "$rec" --digest || exit 1
startPlaying
check "Return on the title starts the game" $?
hold w 20
xdotool keydown w 2>/dev/null
hold ctrl 15
xdotool keyup w 2>/dev/null
xdotool key F2 2>/dev/null  # mouse look on
waitFrames 3
xdotool mousemove_relative 40 0 2>/dev/null
waitFrames 3
xdotool mousemove_relative -- -25 12 2>/dev/null
waitFrames 3
xdotool key F1 2>/dev/null
xdotool key shift 2>/dev/null  # the bomb
waitFrames 3
hold ctrl 3
waitFrames 10
endGame 60
cp "$scratch/stdout" "$scratch/live.out"
live=$(grep '^digest ' "$scratch/live.out")
[ -n "$live" ]
check "the live game prints its digest line ($live)" $?

grep -Eq '^seed=[0-9]+$' "$rec"
check "the recording holds the seed the game started from" $?
frames=$(recorded)
greater "${frames:-0}" 80
check "and every frame the game ran (${frames:-none})" $?
grep -Eq '^[0-9]+:KEYS:(.*\+)?W(\+.*)?$' "$rec" && grep -Eq '^[0-9]+:KEYS:CONTROL\+W$' "$rec"
check "and the keys held (W, then W with Ctrl)" $?
grep -Eq '^[0-9]+:MOUSE:-?[0-9]+:-?[0-9]+$' "$rec"
check "and the mouse motion of mouse look" $?
grep -Eq "^$((frames - 1)):KEYS:ESCAPE$" "$rec"
check "and ends with the Escape that ended the game" $?

headlessDigest=$("$headless" --data "$run" --script "$rec" | grep '^digest ')
[ -n "$live" ] && [ "$headlessDigest" = "$live" ]
check "the headless runner plays it to the same digest ($headlessDigest)" $?

startGame --play "$rec" --fast --digest || exit 1
checkEnd 240
played=$(grep '^digest ' "$scratch/stdout")
[ -n "$live" ] && [ "$played" = "$live" ]
check "the program plays it back to the same digest ($played)" $?
grep -Eq "^frames $frames wall " "$scratch/stdout"
check "every recorded frame played" $?
[ "$failures" = 0 ] || sed 's/^/  recording: /' "$rec" | head -40

# A recording killed while a key is held keeps every whole frame and the key:
# the headless runner plays it to its end with W still down.
rec="$scratch/killed.keys"
startGame --record "$rec" || exit 1
startPlaying
xdotool keydown w 2>/dev/null
waitFrames 15
kill -9 "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=
xdotool keyup w 2>/dev/null
frames=$(recorded)
greater "${frames:-0}" 15
check "a killed recording says how many frames it holds (${frames:-none})" $?
tail -1 "$rec" | grep -Eq '^[0-9]+:KEYS:W$'
check "and its last item holds W" $?
out=$("$headless" --data "$run" --script "$rec" 2>&1)
echo "$out" | grep -q "^frames $frames screen 1 frameCounter $frames "
check "and the headless runner plays all of them" $?

finish
