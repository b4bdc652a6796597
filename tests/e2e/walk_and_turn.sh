# The player moves in the running game: holding W for a second walks the
# figure ahead and the following view with it, and in mouse-look mode a move
# of the mouse turns the view. Each is held against the same wait with no
# input (the crowd frozen with F12, so that only newcomers and settling
# people change the picture then).
# Usage: bash walk_and_turn.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -d "$run/datlib" ] || { echo "FAIL no data folder at $run/datlib"; exit 1; }
useDisplay

# Pixels of the scene (the window less the head-up display's top rows) that
# differ clearly between two screenshots.
changed() {
  local a="$scratch/crop-a.png" b="$scratch/crop-b.png" n
  convert "$1" -crop "800x560+$ox+$((oy + 40))" +repage "$a"
  convert "$2" -crop "800x560+$ox+$((oy + 40))" +repage "$b"
  n=$(compare -fuzz 10% -metric AE "$a" "$b" null: 2>&1)
  echo "${n%%.*}"
}

startGame || { finish; exit 1; }
waitFirstFrame

startPlaying
check "Return starts a game" $?
xdotool key F12
# The camera glides in behind the player over the first frames; the crowd settles.
sleep 3

shot "$scratch/still-1.png"
sleep 1
shot "$scratch/still-2.png"
still=$(changed "$scratch/still-1.png" "$scratch/still-2.png")

xdotool keydown w 2>/dev/null
sleep 1
xdotool keyup w 2>/dev/null
sleep 0.5
shot "$scratch/walked.png"
walked=$(changed "$scratch/still-2.png" "$scratch/walked.png")
[ "${walked:-0}" -gt 20000 ] && [ "$walked" -gt $((4 * ${still:-0} + 1000)) ]
check "holding W for a second moves the view ($walked pixels changed, $still with no input)" $?

# Mouse look on; the cursor is held at the window's centre from then on.
xdotool key F2 2>/dev/null
sleep 1
shot "$scratch/look-1.png"
sleep 1
shot "$scratch/look-2.png"
still=$(changed "$scratch/look-1.png" "$scratch/look-2.png")
# Relative motion, in small steps over some frames, as a hand would move it.
for _ in $(seq 6); do
  xdotool mousemove_relative -- 20 0 2>/dev/null
  sleep 0.1
done
sleep 1
shot "$scratch/turned.png"
turned=$(changed "$scratch/look-2.png" "$scratch/turned.png")
[ "${turned:-0}" -gt 20000 ] && [ "$turned" -gt $((4 * ${still:-0} + 1000)) ]
check "in mouse-look mode the mouse turns the view ($turned pixels changed, $still with no input)" $?

endGame 10

keepPictures
finish
