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
if [ -z "${DISPLAY:-}" ]; then
  startX 97 || { echo "FAIL no X server"; exit 1; }
  export DISPLAY=":$displayNumber"
fi
keep="${KM_E2E_SHOTS:-}"  # a folder to keep the screenshots in, for looking at them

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

cd "$run"
"$game" 2>"$scratch/stderr" &
pid=$!
box=$(waitWindow D3D 30)
[ -n "$box" ] && xdotool key --window "$box" Return 2>/dev/null
waitGone D3D 10
win=$(waitWindow Kestrelmoor 10)
check "the game window is up" $?
xdotool windowfocus --sync "$win" 2>/dev/null
geometry=$(xdotool getwindowgeometry "$win" 2>/dev/null)
ox=$(echo "$geometry" | sed -nE 's/.*Position: ([0-9]+),([0-9]+).*/\1/p')
oy=$(echo "$geometry" | sed -nE 's/.*Position: ([0-9]+),([0-9]+).*/\2/p')
ox=${ox:-20}
oy=${oy:-20}
for _ in $(seq 100); do
  shot "$scratch/title.png"
  [ "$(pixel "$scratch/title.png" $((ox + 400)) $((oy + 300)))" != "0 0 0" ] && break
  sleep 0.1
done

pressKey Return
# The glide in behind the player takes the first frames.
sleep 4
shot "$scratch/walking-1.png"
sleep 1
shot "$scratch/walking-2.png"
walking=$(changed "$scratch/walking-1.png" "$scratch/walking-2.png")

pressKey F12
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

pressKey Escape
waitExit "$pid" 10
ended=$?
check "Escape ends the program" $ended
[ "$ended" = 0 ] && pid=
[ ! -s "$scratch/stderr" ]
check "nothing was written to standard error" $?
[ -s "$scratch/stderr" ] && sed 's/^/  stderr: /' "$scratch/stderr"

[ -n "$keep" ] && mkdir -p "$keep" && cp "$scratch"/*.png "$keep"/
finish
