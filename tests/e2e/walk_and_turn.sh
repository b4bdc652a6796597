# The real program playing tests/e2e/scripts/walk_and_turn.keys: holding W
# for a second walks the figure ahead and the following view with it, and
# in mouse-look mode a move of the mouse turns the view. Each is held
# against as many frames with no input (the crowd frozen with F12, so that
# only newcomers and settling people change the picture then).
# Usage: bash walk_and_turn.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -d "$run/datlib" ] || { echo "FAIL no data folder at $run/datlib"; exit 1; }
useDisplay

playScript walk_and_turn 120 45:still-1 65:still-2 95:walked 140:look-1 160:look-2 180:turned ||
  { finish; exit 1; }
# The scene: the window less the head-up display's top rows.
scene="800 560 0 40"
still=$(changedPixels "$scratch/still-1.png" "$scratch/still-2.png" 10 $scene)
walked=$(changedPixels "$scratch/still-2.png" "$scratch/walked.png" 10 $scene)
[ "${walked:-0}" -gt 20000 ] && [ "$walked" -gt $((4 * ${still:-0} + 1000)) ]
check "holding W for a second moves the view ($walked pixels changed, $still with no input)" $?
still=$(changedPixels "$scratch/look-1.png" "$scratch/look-2.png" 10 $scene)
turned=$(changedPixels "$scratch/look-2.png" "$scratch/turned.png" 10 $scene)
[ "${turned:-0}" -gt 20000 ] && [ "$turned" -gt $((4 * ${still:-0} + 1000)) ]
check "in mouse-look mode the mouse turns the view ($turned pixels changed, $still with no input)" $?
keepPictures
finish
