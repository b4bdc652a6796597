# The real program under an X server: once a game has started and the camera
# has glided in behind the player (who is left alone), the crowd walks, so
# two screenshots a second apart differ across the town ahead; after F12 the
# crowd stops, and once the people have come to rest two screenshots a second
# apart hardly differ there (newcomers of the top-up aside).
# Usage: bash crowd_walks.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -d "$run/datlib" ] || { echo "FAIL no data folder at $run/datlib"; exit 1; }
useDisplay

# Pixels that differ clearly between two screenshots in the town ahead: the
# band of the window from the far houses down to the open square, right of
# the player's own figure.
changed() {
  local a="$scratch/crop-a.png" b="$scratch/crop-b.png" n
  convert "$1" -crop "760x200+$((ox + 20))+$((oy + 150))" +repage "$a"
  convert "$2" -crop "760x200+$((ox + 20))+$((oy + 150))" +repage "$b"
  n=$(compare -fuzz 10% -metric AE "$a" "$b" null: 2>&1)
  echo "${n%%.*}"
}

startGame || { finish; exit 1; }
waitFirstFrame

startPlaying
check "Return starts a game" $?
# The glide in behind the player takes the first frames.
sleep 4
shot "$scratch/walking-1.png"
sleep 1
shot "$scratch/walking-2.png"
walking=$(changed "$scratch/walking-1.png" "$scratch/walking-2.png")

xdotool key F12
# Those in the air land and slide to rest.
sleep 3
shot "$scratch/frozen-1.png"
sleep 1
shot "$scratch/frozen-2.png"
frozen=$(changed "$scratch/frozen-1.png" "$scratch/frozen-2.png")

[ "${walking:-0}" -gt 400 ]
check "two screenshots a second apart differ in $walking pixels of the town while the crowd walks" $?
[ -n "$frozen" ] && [ "$frozen" -lt $((walking / 5)) ]
check "after F12 they differ in $frozen pixels there" $?

endGame 10

keepPictures
finish
