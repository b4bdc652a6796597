# The real program under an X server with a software rasterizer, driven by
# keys typed into its window: the "REF MODE" notice, dismissed with Return;
# the title with its blinking prompt and banner; Return, then the playing
# screen with its head-up texts; Escape, then a clean exit with status 0 and
# nothing on standard error.
# Usage: bash play.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -d "$run/datlib" ] || { echo "FAIL no data folder at $run/datlib"; exit 1; }
useDisplay

(cd "$run" && exec "$game" 2>"$scratch/stderr") &
pid=$!
win=$(waitFor 30 "the game window" gameWindow)
check "the window is titled Kestrelmoor" $?
box=$(waitFor 30 "the notice box" noticeBox)
check "the software rasterizer notice is shown" $?
shot "$scratch/notice.png"
waitFor 10 "the notice box to close" dismissNotice
check "Return dismisses the notice" $?

geometry=$(xdotool getwindowgeometry "$win" 2>/dev/null)
echo "$geometry" | grep -q "Geometry: 800x600"
check "its client area is 800 by 600" $?
xprop -id "$win" WM_CLASS 2>/dev/null | grep -q '"template"'
check "its window class is template" $?
timeout 10 xdotool windowfocus --sync "$win" 2>/dev/null
# Window origin on the screen (no window manager: where it was asked to be).
ox=$(echo "$geometry" | sed -nE 's/.*Position: ([0-9]+),([0-9]+).*/\1/p')
oy=$(echo "$geometry" | sed -nE 's/.*Position: ([0-9]+),([0-9]+).*/\2/p')
ox=${ox:-20}
oy=${oy:-20}
waitFirstFrame

# The title: its picture covers the window; the prompt at (10, 540) blinks
# (6 frames on, 6 off); the banner centred at 570 stays. Pictures are taken
# until the prompt has been seen both on and off; the banner must be in every one.
minPrompt=1
maxPrompt=0
banner=1
titles=0
promptSeenBothWays() {
  local p b
  titles=$((titles + 1))
  grabWindow "$scratch/title$titles.png"
  p=$(brightShare "$scratch/title$titles.png" 150 18 10 541)
  b=$(brightShare "$scratch/title$titles.png" 300 18 250 571)
  greater "$p" "$maxPrompt" && maxPrompt=$p
  greater "$minPrompt" "$p" && minPrompt=$p
  greater "$banner" "$b" && banner=$b
  greater "$maxPrompt" 0.05 && greater 0.01 "$minPrompt" && [ "$titles" -ge 6 ]
}
waitFor 30 "the title prompt to be seen on and off" promptSeenBothWays
check "the prompt blinks (bright share $minPrompt to $maxPrompt in $titles pictures)" $?
centre=$(pixel "$scratch/title1.png" 400 300)
[ "$centre" != "20 35 50" ]
check "the title picture covers the window (centre is $centre)" $?
greater "$banner" 0.02
check "the version banner stays (bright share at least $banner)" $?

# Return: the playing screen shows its four head-up texts.
startPlaying
check "the playing screen shows the four head-up texts ($hudFps $hudDeaths $hudModes $hudWeapon)" $?
# The prompt's place, a blink period later: no prompt in any of the pictures.
promptGone=1
for i in 1 2 3 4; do
  grabWindow "$scratch/play$i.png"
  pp=$(brightShare "$scratch/play$i.png" 150 18 10 541)
  greater 0.01 "$pp" || promptGone=0
done
[ "$promptGone" = 1 ]
check "the title prompt is gone ($pp)" $?

endGame 10
keepPictures
finish
