# Without any GL driver the program says "create D3D failed" and exits with
# status 1. On an X server without GLX the message is a box (dismissed here
# with Return), or, where no box can be shown, goes to standard error; with
# no display at all it goes to standard error, alone.
# Usage: bash no_glx.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
keep="${KM_E2E_SHOTS:-}"

startX 150 -extension GLX || { echo "FAIL no X server"; exit 1; }
export DISPLAY=":$displayNumber"
cd "$run"
"$game" 2>"$scratch/stderr" &
pid=$!

box=$(waitWindow "D3D ERROR" 20)
if [ -n "$box" ]; then
  shot "$scratch/noglx.png"
  check "the device message is shown as a box" 0
  xdotool key --window "$box" Return 2>/dev/null
else
  grep -q "create D3D failed" "$scratch/stderr"
  check "the device message went to standard error" $?
fi
waitExit "$pid" 10
ended=$?
check "the program ends" $ended
[ "$ended" = 0 ] && pid=
[ "${exitStatus:-x}" = 1 ]
check "with exit status 1 (got ${exitStatus:-none})" $?
[ -n "$box" ] && { [ ! -s "$scratch/stderr" ]; check "nothing else was written to standard error" $?; }

# No display at all: no box can be shown, so the message is all that standard
# error holds.
(unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER; timeout 20 "$game" 2>"$scratch/stderr-nodisplay")
status=$?
[ "$status" = 1 ]
check "with no display the program exits with status 1 (got $status)" $?
[ "$(cat "$scratch/stderr-nodisplay")" = "D3D ERROR: create D3D failed" ]
check "and standard error holds only the device message" $?
[ -n "$keep" ] && mkdir -p "$keep" && cp "$scratch"/*.png "$keep"/ 2>/dev/null
finish
