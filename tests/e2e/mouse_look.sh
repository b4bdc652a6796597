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
useDisplay

# "shown" or "hidden", then where the pointer is.
cursor() { "$probe"; }
cursorIs() { cursor | grep -q "^$1 "; }
# Share (0 to 1) of the pixels of the region W H X Y that differ by more
# than a few per cent between two pictures.
changedShare() {
  awk -v n="$(changedPixels "$1" "$2" 4 "$3" "$4" "$5" "$6")" -v all=$(($3 * $4)) 'BEGIN { printf "%.4f", n / all }'
}
differs() { greater "$(changedShare "$@")" 0; }
# The scene below the top line of the head-up display and above its bottom line.
scene="780 520 10 40"
sceneShare() { changedShare "$1" "$2" $scene; }
# The town above the player's head in the shoulder view, where the player's
# own turning figure does not reach.
townShare() { changedShare "$1" "$2" 780 200 10 40; }
# The labels of the mouse-look and view modes, top right.
label="60 18 730 11"
# labelChangedFrom PICTURE: grabs the window into $scratch/label.png; 0 when
# the labels differ from those of PICTURE.
labelChangedFrom() {
  grabWindow "$scratch/label.png"
  differs "$1" "$scratch/label.png" $label
}
# Turns the player with the mouse: a run of small relative moves to the
# right, a frame or so apart as a hand would make them.
turnMouse() {
  for _ in $(seq 12); do
    xdotool mousemove_relative -- 25 0 2>/dev/null
    sleep 0.05
  done
}
pointerInWindow() {
  read -r _ px py <<<"$(cursor)"
  [ "${px:-0}" -ge "$ox" ] && [ "$px" -lt $((ox + 800)) ] && [ "${py:-0}" -ge "$oy" ] && [ "$py" -lt $((oy + 600)) ]
}

startGame || { finish; exit 1; }
waitFirstFrame
startPlaying
check "Return starts a game" $?
# The crowd is frozen so that only the camera and the player change the
# picture; the camera glides in behind the player and the crowd settles.
xdotool key F12 2>/dev/null
waitStill 60 "the scene after F12" "$scratch/mouse-off.png" $scene
check "the frozen scene comes to rest" $?
xdotool mousemove $((ox + 600)) $((oy + 450)) 2>/dev/null
waitFor 3 "the cursor to be shown" cursorIs shown
check "mouse look is off at the start of a game: the cursor is shown ($(cursor))" $?

# One quick tap: xdotool presses and releases at once, well inside a frame.
xdotool key F2 2>/dev/null
waitFor 3 "the cursor to be hidden" cursorIs hidden
check "a quick tap of F2 turns mouse look on: the cursor is hidden ($(cursor))" $?
waitFor 5 "the mouse label to change" labelChangedFrom "$scratch/mouse-off.png"
check "the head-up display's mouse label changes" $?
xdotool mousemove 1010 760 2>/dev/null
waitFor 3 "the pointer to be brought back into the window" pointerInWindow
check "the pointer is held in the window while mouse look is on ($px, $py)" $?

waitStill 10 "the shoulder view" "$scratch/view-shoulder.png" $scene
xdotool key F1 2>/dev/null
waitFor 5 "the view label to change" labelChangedFrom "$scratch/view-shoulder.png"
check "F1 changes the view label" $?
waitStill 10 "the fixed view" "$scratch/view-fixed.png" $scene
turnMouse
waitStill 10 "the fixed view after turning" "$scratch/view-fixed-turned.png" $scene
share=$(townShare "$scratch/view-fixed.png" "$scratch/view-fixed-turned.png")
turned=$(sceneShare "$scratch/view-fixed.png" "$scratch/view-fixed-turned.png")
greater 0.01 "$share" && greater "$turned" 0.01
check "the fixed view stays put while the mouse turns the player (changed share $share above, $turned in all)" $?
xdotool key F1 2>/dev/null
waitFor 5 "the view label to change" labelChangedFrom "$scratch/view-fixed-turned.png"
waitStill 10 "the first-person view" "$scratch/view-first.png" $scene
share=$(sceneShare "$scratch/view-fixed-turned.png" "$scratch/view-first.png")
greater "$share" 0.2
check "F1 from the fixed view changes the view to first person (changed share $share)" $?
turnMouse
waitStill 10 "the first-person view after turning" "$scratch/view-first-turned.png" $scene
share=$(sceneShare "$scratch/view-first.png" "$scratch/view-first-turned.png")
greater "$share" 0.2
check "the mouse turns the first-person view (changed share $share)" $?

# Three taps through the other mouse-look modes, each seen by the label.
hidden=0
for _ in 1 2 3; do
  grabWindow "$scratch/mode.png"
  xdotool key F2 2>/dev/null
  waitFor 5 "the mouse label to change" labelChangedFrom "$scratch/mode.png" || hidden=1
  cursorIs hidden || hidden=1
done
[ "$hidden" = 0 ]
check "the cursor stays hidden through the other mouse-look modes" $?
xdotool key F2 2>/dev/null
waitFor 3 "the cursor to be shown" cursorIs shown
check "the fifth tap turns mouse look off: the cursor is shown again ($(cursor))" $?

endGame 10
keepPictures
finish
