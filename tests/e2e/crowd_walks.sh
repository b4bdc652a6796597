# The real program playing tests/e2e/scripts/crowd_walks.keys: once a game
# has started and the camera has glided in behind the player (who is left
# alone), the crowd walks, so pictures a second apart (frames 45 and 65)
# differ across the town ahead; after F12 (frame 66) the crowd stops, and
# once the people have come to rest pictures a second apart (frames 105 and
# 125) hardly differ there (newcomers of the top-up aside).
# Usage: bash crowd_walks.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -d "$run/datlib" ] || { echo "FAIL no data folder at $run/datlib"; exit 1; }
useDisplay

playScript crowd_walks 120 45:walking-1 65:walking-2 105:frozen-1 125:frozen-2 || { finish; exit 1; }
# The town ahead: the band from the far houses down to the open square.
town="760 200 20 150"
walking=$(changedPixels "$scratch/walking-1.png" "$scratch/walking-2.png" 10 $town)
frozen=$(changedPixels "$scratch/frozen-1.png" "$scratch/frozen-2.png" 10 $town)
[ "${walking:-0}" -gt 400 ]
check "pictures a second apart differ in $walking pixels of the town while the crowd walks" $?
[ -n "$frozen" ] && [ "$frozen" -lt $((walking / 5)) ]
check "after F12 they differ in $frozen pixels there" $?
keepPictures
finish
