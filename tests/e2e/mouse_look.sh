# The player's keys and mouse reach the running game: on the playing screen a
# quick tap of F2 (shorter than a frame) turns mouse look on, which hides the
# cursor and holds it in the window, and changes the mouse label of the
# head-up display. F1 goes from the shoulder view to the fixed one, which
# stays put while the mouse turns the player, and on to the first-person
# view, which the mouse then turns. Four more taps of F2 turn mouse look off
# and the cursor is back. Escape still ends the program cleanly.
# Usage: bash mouse_look.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
probe="$build/tests/km_cursor_probe"
[ -x "$probe" ] || { echo "FAIL no cursor probe at $probe"; exit 1; }
[ -d "$run/datlib" ] || { echo "FAIL no data folder at $run/datlib"; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
  startX 93 || { echo "FAIL no X server"; exit 1; }
  export DISPLAY=":$displayNumber"
fi
keep="${KM_E2E_SHOTS:-}"

# "shown" or "hidden", then where the pointer is.
cursor() { "$probe"; }
# Share (0 to 1) of the pixels of the rectangle W H X Y that differ by more
# than a few per cent between two screenshots.
changedShare() {
  local a="$scratch/crop-a.png" b="$scratch/crop-b.png" n
  convert "$1" -crop "${3}x${4}+${5}+${6}" +repage "$a"
  convert "$2" -crop "${3}x${4}+${5}+${6}" +repage "$b"
  n=$(compare -metric AE -fuzz 4% "$a" "$b" null: 2>&1)
  awk -v n="${n%% *}" -v all=$(($3 * $4)) 'BEGIN { printf "%.4f", n / all }'
}
differs() { greater "$(changedShare "$@")" 0; }
# The scene below the top line of the head-up display and above its bottom line.
sceneShare() { changedShare "$1" "$2" 780 520 $((ox + 10)) $((oy + 40)); }
# The town above the player's head in the shoulder view, where the player's
# own turning figure does not reach.
townShare() { changedShare "$1" "$2" 780 200 $((ox + 10)) $((oy + 40)); }
# Turns the player with the mouse: a run of small relative moves to the right.
turnMouse() {
  for _ in $(seq 12); do
    xdotool mousemove_relative -- 25 0 2>/dev/null
    sleep 0.05
  done
}
# Waits up to 3 seconds for the cursor probe to say $1.
waitCursor() {
  for _ in $(seq 30); do
    cursor | grep -q "^$1 " && return 0
    sleep 0.1
  done
  return 1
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
  shot "$scratch/first.png"
  [ "$(pixel "$scratch/first.png" $((ox + 400)) $((oy + 300)))" != "0 0 0" ] && break
  sleep 0.1
done

pressKey Return
# The crowd is frozen so that only the camera and the player change the picture.
pressKey F12
# Each frame closes 40 % of the eye's way: a few seconds settle it even at a
# sanitizer build's frame rate.
sleep 4
xdotool mousemove $((ox + 600)) $((oy + 450)) 2>/dev/null
sleep 0.3
shot "$scratch/mouse-off.png"
waitCursor shown
check "mouse look is off at the start of a game: the cursor is shown ($(cursor))" $?

# One quick tap: xdotool presses and releases at once, well inside a frame.
xdotool key F2 2>/dev/null
waitCursor hidden
check "a quick tap of F2 turns mouse look on: the cursor is hidden ($(cursor))" $?
sleep 0.5
shot "$scratch/mouse-on.png"
differs "$scratch/mouse-off.png" "$scratch/mouse-on.png" 60 18 $((ox + 730)) $((oy + 11))
check "the head-up display's mouse label changes" $?
xdotool mousemove 1010 760 2>/dev/null
sleep 0.3
read -r _ px py <<<"$(cursor)"
[ "${px:-0}" -ge "$ox" ] && [ "$px" -lt $((ox + 800)) ] && [ "${py:-0}" -ge "$oy" ] && [ "$py" -lt $((oy + 600)) ]
check "the pointer is held in the window while mouse look is on ($px, $py)" $?

shot "$scratch/view-shoulder.png"
pressKey F1
sleep 1
shot "$scratch/view-fixed.png"
differs "$scratch/view-shoulder.png" "$scratch/view-fixed.png" 60 18 $((ox + 730)) $((oy + 11))
check "F1 changes the view label" $?
turnMouse
sleep 1
shot "$scratch/view-fixed-turned.png"
share=$(townShare "$scratch/view-fixed.png" "$scratch/view-fixed-turned.png")
turned=$(sceneShare "$scratch/view-fixed.png" "$scratch/view-fixed-turned.png")
greater 0.01 "$share" && greater "$turned" 0.01
check "the fixed view stays put while the mouse turns the player (changed share $share above, $turned in all)" $?
pressKey F1
sleep 1
shot "$scratch/view-first.png"
share=$(sceneShare "$scratch/view-fixed-turned.png" "$scratch/view-first.png")
greater "$share" 0.2
check "F1 from the fixed view changes the view to first person (changed share $share)" $?
turnMouse
sleep 1
shot "$scratch/view-first-turned.png"
share=$(sceneShare "$scratch/view-first.png" "$scratch/view-first-turned.png")
greater "$share" 0.2
check "the mouse turns the first-person view (changed share $share)" $?

for _ in 1 2 3; do
  xdotool key F2 2>/dev/null
  sleep 0.3
done
cursor | grep -q "^hidden "
check "the cursor stays hidden through the other mouse-look modes" $?
xdotool key F2 2>/dev/null
waitCursor shown
check "the fifth tap turns mouse look off: the cursor is shown again ($(cursor))" $?

pressKey Escape
waitExit "$pid" 10
ended=$?
check "Escape ends the program" $ended
[ "$ended" = 0 ] && pid=
[ "${exitStatus:-x}" = 0 ]
check "with exit status 0 (got ${exitStatus:-none})" $?
[ ! -s "$scratch/stderr" ]
check "nothing was written to standard error" $?
[ -s "$scratch/stderr" ] && sed 's/^/  stderr: /' "$scratch/stderr"

[ -n "$keep" ] && mkdir -p "$keep" && cp "$scratch"/*.png "$keep"/
finish
