# The real program plays a checked-in key script in place of the keyboard and
# mouse: it ends by itself with status 0 after the script's last frame, prints
# the same digest line as the headless runner for the same file, and writes
# the picture of a chosen frame as an 800 by 600 PNG of the scene. The window
# is never given the focus: playback does not wait for it.
# Usage: bash demo_play.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -d "$run/datlib" ] || { echo "FAIL no data folder at $run/datlib"; exit 1; }
useDisplay
keys="$here/../replay/fire_into_crowd.keys"
headless="$build/tools/headless/kestrelmoor-headless"

expected=$("$headless" --data "$run" --script "$keys" | grep '^digest ')
[ -n "$expected" ]
check "the headless runner prints a digest line" $?

cd "$run"
"$game" --play "$keys" --fast --digest --shot "300:$scratch/frame300.png" >"$scratch/out" 2>"$scratch/err" &
pid=$!
# The software rasterizer's notice, where it is shown, waits for Return
# (again while it stays: a key sent as the box appears may go unseen).
seen=
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  if box=$(windowNamed D3D); then
    seen=1
    xdotool key --window "$box" Return 2>/dev/null
  elif [ -n "$seen" ]; then
    break
  fi
  sleep 0.1
done
waitExit "$pid" 240
check "the playback ends by itself" $?
# A game left in its notice box does not end on a plain kill.
[ -n "$exitStatus" ] && pid=
killGame
[ "$exitStatus" = 0 ]
check "with status 0 (got ${exitStatus:-none})" $?
got=$(grep '^digest ' "$scratch/out")
[ -n "$got" ] && [ "$got" = "$expected" ]
check "the same digest line as the headless runner ($got, headless $expected)" $?
grep -Eq '^frames 460 wall [0-9.]+ s \([0-9.]+ frames/s\) frame ms: median [0-9.]+ p95 [0-9.]+ max [0-9.]+$' "$scratch/out"
check "--fast prints the frames, the wall time and the frame times" $?
[ ! -s "$scratch/err" ]
check "nothing on standard error" $?
[ ! -s "$scratch/err" ] || sed 's/^/  stderr: /' "$scratch/err" | head -5

[ "$(identify -format '%w %h' "$scratch/frame300.png" 2>/dev/null)" = "800 600" ]
check "--shot writes an 800 by 600 PNG" $?
# The firing scene: the street and the head-up display, not one flat colour.
spread=$(convert "$scratch/frame300.png" -colorspace gray -format "%[fx:standard_deviation]" info: 2>/dev/null)
greater "${spread:-0}" 0.05
check "and it holds the scene (grey spread ${spread:-none})" $?

finish
