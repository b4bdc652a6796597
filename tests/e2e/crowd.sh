# The real program playing tests/e2e/scripts/crowd.keys: Return on the title
# starts a game in the shoulder view. Once the camera has glided in behind
# the player (frame 45), the player's own figure stands large left of the
# centre (its dark jacket fills the patch below its head) and the crowd of
# the five groups stands across the town ahead, a band of bright clothes
# along the far street.
# Usage: bash crowd.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -d "$run/datlib" ] || { echo "FAIL no data folder at $run/datlib"; exit 1; }
useDisplay

playScript crowd 120 45:crowd || { finish; exit 1; }
jacket=$(darkShare "$scratch/crowd.png" 60 60 240 370)
tiles=$(darkShare "$scratch/crowd.png" 60 60 500 370)
greater "$jacket" 0.6 && greater 0.3 "$tiles"
check "the player's figure stands left of the centre (dark share $jacket there, $tiles on the open square)" $?
band=$(colouredShare "$scratch/crowd.png" 200 12 405 220)
below=$(colouredShare "$scratch/crowd.png" 200 12 405 236)
greater "$band" 0.02 && greater "$band" "$below"
check "the crowd stands along the far street (coloured share $band, $below just below)" $?
keepPictures
finish
