# The real program playing tests/e2e/scripts/bomb.keys with its sound bound
# to the audio backend's wave writer: a bomb thrown at frame 64 from the
# fixed view (F1, so that the blast throwing the player back does not move
# the picture) lies still ahead of the player and explodes when its fuse of
# 160 frames runs out, in frame 223. Pictures a second apart while it lies
# (frames 180 and 200) differ little in the region around it, nor does the
# last frame before the blast (222); three frames into it (226) the smoke
# fills the region, far more than the crowd walking through changes it. The
# recording holds the bang: its loudest tenth of a second lies no earlier
# than frame 223 at 20 frames per second and no later than 67 frames before
# the end, far above the quiet before it.
# Usage: bash bomb.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -f "$run/datlib/voxlet.so" ] || { echo "FAIL no sound library at $run/datlib/voxlet.so"; exit 1; }
useDisplay
recording="$scratch/out.wav"
recordSoundInto "$recording"

playScript bomb 120 180:lying-1 200:lying-2 222:fuse-end 226:exploding 260:after || { finish; exit 1; }

# The region around the bomb: the middle of the scene, where a bomb thrown
# from behind the player's shoulder comes to rest.
region="300 200 250 200"
regionPixels=$((300 * 200))
quiet=$(changedPixels "$scratch/lying-1.png" "$scratch/lying-2.png" 10 $region)
before=$(changedPixels "$scratch/lying-2.png" "$scratch/fuse-end.png" 10 $region)
smoke=$(changedPixels "$scratch/lying-2.png" "$scratch/exploding.png" 10 $region)
[ "${before:-$regionPixels}" -lt $((regionPixels / 10)) ]
check "the bomb still lies in the last frame of its fuse ($before of $regionPixels pixels around it changed)" $?
[ "${smoke:-0}" -gt $((regionPixels / 4)) ] && [ "$smoke" -gt $((${quiet:-$regionPixels} * 4 + 1000)) ]
check "the smoke changes $smoke of $regionPixels pixels around the bomb, the crowd alone $quiet in a second" $?

# The recording: 32-bit float frames from the data chunk; loudness in
# tenths of a second.
readWave "$recording"
[ -n "$dataAt" ] && [ -n "$rate" ] && [ "${channels:-0}" -gt 0 ]
check "the wave writer left a recording (${channels:-?} channels at ${rate:-?} Hz)" $?
if [ -n "$dataAt" ] && [ -n "$rate" ] && [ "${channels:-0}" -gt 0 ]; then
  od -An -v -f -j "$dataAt" -N "$dataSize" "$recording" | tr -s ' ' '\n' | grep . |
    awk -v per=$((rate * channels / 10)) '{ s += $1 * $1; if (++n == per) { printf "%.9f\n", s / n; s = 0; n = 0 } }' \
      >"$scratch/loudness"
  read -r loudest loudestAt length < <(awk '$1 > best { best = $1; at = (NR - 1) / 10 } END {
    printf "%.9f %.1f %.1f\n", best, at, NR / 10 }' "$scratch/loudness")
  # The recording starts before frame 0 and runs until the program ends;
  # frames never run faster than 20 a second but for catching up 50 ms, so
  # the bang of frame 223 (11.15 s) falls in a tenth from 11.0 s on.
  # The quiet: from eight to two seconds before the bang, the bomb lying.
  quietMedian=$(awk -v t="$loudestAt" '{ at = (NR - 1) / 10 } at > t - 8 && at < t - 2' "$scratch/loudness" |
    sort -g | awk '{ q[NR] = $1 } END { print NR ? q[int((NR + 1) / 2)] : 0 }')
  greater "$loudestAt" 10.95 && greater "$(awk -v l="$length" -v t="$loudestAt" 'BEGIN { print l - t }')" 3.2 &&
    greater "$loudest" "$(awk -v q="$quietMedian" 'BEGIN { print q * 100 + 1e-6 }')"
  check "the loudest tenth of a second (mean square $loudest) is at $loudestAt s of $length s, the quiet before it $quietMedian" $?
fi
keepPictures
finish
