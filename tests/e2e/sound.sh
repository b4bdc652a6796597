# The real program with its sound library bound to the audio backend's wave
# writer: it starts, enters play, runs a few seconds and quits on Escape with
# status 0 and nothing on standard error, leaving a well-formed recording
# (RIFF WAVE, 32-bit float stereo, its sizes agreeing with the file) about as
# long as the run.
# Usage: bash sound.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -f "$run/datlib/voxlet.so" ] || { echo "FAIL no sound library at $run/datlib/voxlet.so"; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
  startX 91 || { echo "FAIL no X server"; exit 1; }
  export DISPLAY=":$displayNumber"
fi
recording="$scratch/out.wav"
printf '[wave]\nfile = %s\n' "$recording" >"$scratch/alsoft.conf"
export ALSOFT_DRIVERS=wave ALSOFT_CONF="$scratch/alsoft.conf"

cd "$run"
started=$(date +%s.%N)
"$game" 2>"$scratch/stderr" &
pid=$!
box=$(waitWindow D3D 30) && xdotool key --window "$box" Return 2>/dev/null
win=$(waitWindow Kestrelmoor 10)
check "the game window opens" $?
xdotool windowfocus --sync "$win" 2>/dev/null
sleep 1
pressKey Return
sleep 3
pressKey Escape
waitExit "$pid" 15
ended=$?
check "Escape ends the program" $ended
[ "$ended" = 0 ] && pid=
ran=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
[ "${exitStatus:-x}" = 0 ]
check "with exit status 0 (got ${exitStatus:-none})" $?
[ ! -s "$scratch/stderr" ]
check "nothing was written to standard error" $?
[ -s "$scratch/stderr" ] && sed 's/^/  stderr: /' "$scratch/stderr"

# The recording, chunk by chunk.
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
u16() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
tag() { dd if="$1" bs=1 skip="$2" count=4 2>/dev/null; }
[ -s "$recording" ]
check "the wave writer left a recording" $?
size=$(stat -c %s "$recording" 2>/dev/null || echo 0)
[ "$size" -gt 44 ] && [ "$(tag "$recording" 0)" = RIFF ] && [ "$(tag "$recording" 8)" = WAVE ] &&
  [ "$(u32 "$recording" 4)" = $((size - 8)) ]
check "it is a RIFF WAVE file whose RIFF size is the file's" $?
format= channels= rate= bits= dataSize= dataAt=
at=12
while [ $((at + 8)) -le "$size" ]; do
  id=$(tag "$recording" "$at")
  len=$(u32 "$recording" $((at + 4)))
  case "$id" in
    "fmt ") format=$(u16 "$recording" $((at + 8))) channels=$(u16 "$recording" $((at + 10)))
            rate=$(u32 "$recording" $((at + 12))) bits=$(u16 "$recording" $((at + 22))) ;;
    data) dataSize=$len dataAt=$((at + 8)) ;;
  esac
  at=$((at + 8 + len + len % 2))
done
{ [ "$format" = 3 ] || [ "$format" = 65534 ]; } && [ "$channels" = 2 ] && [ "$bits" = 32 ]
check "32-bit float stereo (format $format, $channels channels, $bits bits, $rate Hz)" $?
[ -n "$dataSize" ] && [ $((dataAt + dataSize)) = "$size" ]
check "its data chunk runs to the end of the file" $?
seconds=$(awk -v d="${dataSize:-0}" -v r="${rate:-1}" 'BEGIN { printf "%.2f", d / 8 / r }')
greater "$seconds" 3 && greater "$ran" "$seconds"
check "it holds $seconds s of the $ran s run" $?
finish
