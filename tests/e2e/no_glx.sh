# Without a usable display or GL driver the program shows "create D3D failed"
# or "create device failed" and exits with status 1, after one line on
# standard error with the cause the system gave. On an X server without GLX,
# or with no GL driver to load, the message is a box (dismissed here with
# Return); with no display, a dead one or an unknown video driver it goes to
# standard error after the cause. No X error ends the program early.
# Usage: bash no_glx.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
outer="${DISPLAY:-}"

startX -extension GLX || { echo "FAIL no X server"; exit 1; }
export DISPLAY=":$displayNumber"

# boxCase NAME PATTERN [VARIABLE=VALUE...]: runs the game on $DISPLAY with
# the variables given and expects the device box, exit status 1, and on
# standard error one line of ours, matching PATTERN (the GL library may add
# its own).
boxCase() {
  local name=$1 pattern=$2 box ended before=$failures
  shift 2
  (cd "$run" && exec env "$@" "$game" 2>"$scratch/stderr") &
  pid=$!
  box=$(waitWindow "D3D ERROR" 20)
  [ -n "$box" ]
  check "$name: the device message is shown as a box" $?
  [ -n "$box" ] && shot "$scratch/$(echo "$name" | tr ' ' -).png" && xdotool key --window "$box" Return 2>/dev/null
  waitExit "$pid" 20
  ended=$?
  check "$name: the program ends" $ended
  if [ "$ended" = 0 ]; then pid=; else killGame; fi
  [ "${exitStatus:-x}" = 1 ]
  check "$name: with exit status 1 (got ${exitStatus:-none})" $?
  grep -Eq "^kestrelmoor: $pattern" "$scratch/stderr"
  check "$name: standard error gives the cause" $?
  ! grep -q "X Error of failed request" "$scratch/stderr"
  check "$name: no X error ended the program" $?
  [ "$(grep -cv '^libGL error: ' "$scratch/stderr")" = 1 ]
  check "$name: and nothing else of ours is on standard error" $?
  [ "$failures" = "$before" ] || sed 's/^/  stderr: /' "$scratch/stderr"
}

boxCase "no GLX on the X server" "cannot load the OpenGL library: "

# A server with GLX, but no Mesa driver that can serve it: the contexts fail
# one rung after the other, and the last rung's cause is given.
glxLessServer=$startedX
glxServer=
if [ -n "$outer" ]; then
  glxDisplay=$outer
else
  startX || { echo "FAIL no X server"; exit 1; }
  glxServer=$startedX
  glxDisplay=":$displayNumber"
fi
glxLess=$DISPLAY
export DISPLAY=$glxDisplay
boxCase "no GL driver" "no OpenGL 3.3 core context on the software rasterizer: " \
  -u LIBGL_ALWAYS_SOFTWARE -u GALLIUM_DRIVER LIBGL_DRIVERS_PATH=/nowhere
export DISPLAY=$glxLess
[ -n "$glxServer" ] && kill "$glxServer" 2>/dev/null
startedX=$glxLessServer

# noBoxCase NAME EXPECTED-FIRST-LINE-PATTERN: with no display the cause and the
# device message are all standard error holds.
noBoxCase() {
  local name=$1 pattern=$2 status before=$failures
  shift 2
  (cd "$run" && unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER && export "$@" &&
    exec timeout 20 "$game" 2>"$scratch/stderr-nobox")
  status=$?
  [ "$status" = 1 ]
  check "$name: the program exits with status 1 (got $status)" $?
  [ "$(wc -l <"$scratch/stderr-nobox")" = 2 ] && grep -Eq "^kestrelmoor: $pattern" <(head -1 "$scratch/stderr-nobox") &&
    [ "$(tail -1 "$scratch/stderr-nobox")" = "D3D ERROR: create D3D failed" ]
  check "$name: standard error holds the cause, then the device message" $?
  [ "$failures" = "$before" ] || sed 's/^/  stderr: /' "$scratch/stderr-nobox"
}

# A display number no server holds, nor has a lock or socket for.
dead=
for n in $(seq 125 185); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then dead=$n; break; fi
done
noBoxCase "no display" "no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set$" NOTHING=
noBoxCase "a dead display" "cannot open the display :$dead: " "DISPLAY=:$dead"
noBoxCase "an unknown video driver" "the video driver SDL_VIDEODRIVER=nonsense does not start: " SDL_VIDEODRIVER=nonsense

keepPictures
finish
