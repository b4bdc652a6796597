# The real program playing tests/e2e/scripts/sound.keys with its sound
# library bound to the audio backend's wave writer: it starts, enters play,
# runs five seconds (105 frames at 20 a second) and quits on Escape with
# status 0 and nothing on standard error, leaving a well-formed recording
# (RIFF WAVE, 32-bit float stereo, its sizes agreeing with the file) about as
# long as the run.
# Usage: bash sound.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -f "$run/datlib/voxlet.so" ] || { echo "FAIL no sound library at $run/datlib/voxlet.so"; exit 1; }
useDisplay
recording="$scratch/out.wav"
recordSoundInto "$recording"

started=$EPOCHREALTIME
playScript sound 120 || { finish; exit 1; }
ran=$(secondsSince "$started")

# The recording, chunk by chunk.
[ -s "$recording" ]
check "the wave writer left a recording" $?
readWave "$recording"
[ "$size" -gt 44 ] && [ "$(tag "$recording" 0)" = RIFF ] && [ "$(tag "$recording" 8)" = WAVE ] &&
  [ "$(u32 "$recording" 4)" = $((size - 8)) ]
check "it is a RIFF WAVE file whose RIFF size is the file's" $?
{ [ "$format" = 3 ] || [ "$format" = 65534 ]; } && [ "$channels" = 2 ] && [ "$bits" = 32 ]
check "32-bit float stereo (format $format, $channels channels, $bits bits, $rate Hz)" $?
[ -n "$dataSize" ] && [ $((dataAt + dataSize)) = "$size" ]
check "its data chunk runs to the end of the file" $?
# 106 frames, never faster than 20 a second but for 50 ms of catching up.
seconds=$(awk -v d="${dataSize:-0}" -v r="${rate:-1}" 'BEGIN { printf "%.2f", d / 8 / r }')
greater "$seconds" 5.2 && greater "$ran" "$seconds"
check "it holds $seconds s of the $ran s run" $?
finish
