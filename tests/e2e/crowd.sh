# The real program under an X server: Return on the title starts a game in
# the shoulder view. Once the camera has glided in behind the player, the
# player's own figure stands large left of the centre (its dark jacket fills
# the patch below its head) and the crowd of the five groups stands across
# the town ahead, a band of bright clothes along the far street.
# Usage: bash crowd.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -d "$run/datlib" ] || { echo "FAIL no data folder at $run/datlib"; exit 1; }
useDisplay

startGame || { finish; exit 1; }
waitFirstFrame

startPlaying
check "Return starts a game" $?
# Each frame closes 40 % of the eye's way: a few seconds settle it even at a
# sanitizer build's frame rate.
sleep 4
shot "$scratch/crowd.png"
jacket=$(darkShare "$scratch/crowd.png" 60 60 $((ox + 240)) $((oy + 370)))
tiles=$(darkShare "$scratch/crowd.png" 60 60 $((ox + 500)) $((oy + 370)))
greater "$jacket" 0.6 && greater 0.3 "$tiles"
check "the player's figure stands left of the centre (dark share $jacket there, $tiles on the open square)" $?
band=$(colouredShare "$scratch/crowd.png" 200 12 $((ox + 405)) $((oy + 220)))
below=$(colouredShare "$scratch/crowd.png" 200 12 $((ox + 405)) $((oy + 236)))
greater "$band" 0.02 && greater "$band" "$below"
check "the crowd stands along the far street (coloured share $band, $below just below)" $?

endGame 10

keepPictures
finish
