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
if [ -z "${DISPLAY:-}" ]; then
  startX 91 || { echo "FAIL no X server"; exit 1; }
  export DISPLAY=":$displayNumber"
fi
keep="${KM_E2E_SHOTS:-}"

# Share (0 to 1) of dark pixels (grey level below 15 %) in a rectangle W H X Y.
darkShare() {
  convert "$1" -crop "${2}x${3}+${4}+${5}" +repage -colorspace gray -negate -threshold 85% -format "%[fx:mean]" info:
}
# Share of strongly coloured pixels (saturation above 60 %) in a rectangle W H X Y.
colouredShare() {
  convert "$1" -crop "${2}x${3}+${4}+${5}" +repage -colorspace HSL -channel G -separate +channel -threshold 60% \
    -format "%[fx:mean]" info:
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
