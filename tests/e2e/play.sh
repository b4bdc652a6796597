# The real program under an X server with a software rasterizer: the
# "REF MODE" notice, dismissed with Return; the title with its blinking prompt
# and banner; Return, then the playing screen with its head-up texts; Escape,
# then a clean exit with status 0 and nothing on standard error.
# Usage: bash play.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -d "$run/datlib" ] || { echo "FAIL no data folder at $run/datlib"; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
  startX 91 || { echo "FAIL no X server"; exit 1; }
  export DISPLAY=":$displayNumber"
fi
keep="${KM_E2E_SHOTS:-}"  # a folder to keep the screenshots in, for looking at them

cd "$run"
"$game" 2>"$scratch/stderr" &
pid=$!

box=$(waitWindow D3D 30)
check "the software rasterizer notice is shown" $?
shot "$scratch/notice.png"
[ -n "$box" ] && xdotool key --window "$box" Return 2>/dev/null
waitGone D3D 10
check "Return dismisses the notice" $?

win=$(waitWindow Kestrelmoor 10)
check "the window is titled Kestrelmoor" $?
geometry=$(xdotool getwindowgeometry "$win" 2>/dev/null)
echo "$geometry" | grep -q "Geometry: 800x600"
check "its client area is 800 by 600" $?
xprop -id "$win" WM_CLASS 2>/dev/null | grep -q '"template"'
check "its window class is template" $?
xdotool windowfocus --sync "$win" 2>/dev/null
# Window origin on the screen (no window manager: where it was asked to be).
ox=$(echo "$geometry" | sed -nE 's/.*Position: ([0-9]+),([0-9]+).*/\1/p')
oy=$(echo "$geometry" | sed -nE 's/.*Position: ([0-9]+),([0-9]+).*/\2/p')
ox=${ox:-20}
oy=${oy:-20}

# The title: its picture covers the window; the prompt at (10, 540) blinks
# (6 frames on, 6 off); the banner centred at 570 stays. A slow build (the
# sanitizers on a software rasterizer) may take a while for its first frames.
for _ in $(seq 100); do
  shot "$scratch/first.png"
  [ "$(pixel "$scratch/first.png" $((ox + 400)) $((oy + 300)))" != "0 0 0" ] && break
  sleep 0.1
done
sleep 0.5
minPrompt=1
maxPrompt=0
banner=1
for i in 1 2 3 4 5 6; do
  shot "$scratch/title$i.png"
  p=$(brightShare "$scratch/title$i.png" 150 18 $((ox + 10)) $((oy + 541)))
  b=$(brightShare "$scratch/title$i.png" 300 18 $((ox + 250)) $((oy + 571)))
  greater "$p" "$maxPrompt" && maxPrompt=$p
  greater "$minPrompt" "$p" && minPrompt=$p
  greater "$banner" "$b" && banner=$b
  sleep 0.17
done
centre=$(pixel "$scratch/title1.png" $((ox + 400)) $((oy + 300)))
[ "$centre" != "20 35 50" ]
check "the title picture covers the window (centre is $centre)" $?
greater "$maxPrompt" 0.05 && greater 0.01 "$minPrompt"
check "the prompt blinks (bright share $minPrompt to $maxPrompt)" $?
greater "$banner" 0.02
check "the version banner stays (bright share at least $banner)" $?

pressKey Return
sleep 1.5
shot "$scratch/play.png"
fps=$(brightShare "$scratch/play.png" 60 18 $((ox + 10)) $((oy + 11)))
deaths=$(brightShare "$scratch/play.png" 150 18 $((ox + 10)) $((oy + 571)))
modes=$(brightShare "$scratch/play.png" 60 18 $((ox + 730)) $((oy + 11)))
weapon=$(brightShare "$scratch/play.png" 120 18 $((ox + 670)) $((oy + 571)))
greater "$fps" 0.03 && greater "$deaths" 0.03 && greater "$modes" 0.03 && greater "$weapon" 0.03
check "the playing screen shows the four head-up texts ($fps $deaths $modes $weapon)" $?
pp=$(brightShare "$scratch/play.png" 150 18 $((ox + 10)) $((oy + 541)))
greater 0.01 "$pp"
check "the title prompt is gone ($pp)" $?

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
