# The real program under an X server with its sound bound to the audio
# backend's wave writer: a bomb thrown from the drop point lies still ahead of
# the player and, when its fuse runs out, explodes. The view is switched to
# the fixed view first (F1), so that the blast throwing the player back does
# not move the picture. Screenshots before and while it explodes differ in
# the region around it (the smoke fills it, far more than the crowd walking
# through changes it), and the recording holds the bang: the loudest stretch
# of it lies at the moment the smoke was first seen, far above the quiet before.
# Usage: bash bomb.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -d "$run/datlib" ] || { echo "FAIL no data folder at $run/datlib"; exit 1; }
useDisplay
recording="$scratch/out.wav"
printf '[wave]\nfile = %s\n' "$recording" >"$scratch/alsoft.conf"
export ALSOFT_DRIVERS=wave ALSOFT_CONF="$scratch/alsoft.conf"

# Seconds since the game was started.
now() { awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }'; }

# Pixels that differ clearly between two screenshots in the region W H X Y of
# the window.
changed() {
  local a="$scratch/crop-a.png" b="$scratch/crop-b.png" n
  convert "$1" -crop "${3}x${4}+$((ox + $5))+$((oy + $6))" +repage "$a"
  convert "$2" -crop "${3}x${4}+$((ox + $5))+$((oy + $6))" +repage "$b"
  n=$(compare -fuzz 10% -metric AE "$a" "$b" null: 2>&1)
  echo "${n%%.*}"
}
# The region around the bomb: the middle of the scene, where a bomb thrown
# from behind the player's shoulder comes to rest.
region="300 200 250 200"
regionPixels=$((300 * 200))

started=$(date +%s.%N)
startGame || { finish; exit 1; }
waitFirstFrame

startPlaying
check "Return starts a game" $?
# The camera glides in behind the player, then stays where it is.
sleep 3
xdotool key F1
xdotool key Shift_L
xdotool key Control_L
thrown=$(now)
# The bomb has come to rest long before its fuse of eight seconds runs out.
sleep 4
shot "$scratch/lying-1.png"
sleep 1
shot "$scratch/lying-2.png"
quiet=$(changed "$scratch/lying-1.png" "$scratch/lying-2.png" $region)

# Screenshots of the region as fast as they come from six to twenty-five
# seconds after the throw (the fuse is eight seconds at full speed; a slow
# software renderer or a sanitizer build may fall behind), looked at
# afterwards.
read -r rw rh rx ry <<<"$region"
convert "$scratch/lying-2.png" -crop "${rw}x${rh}+$((ox + rx))+$((oy + ry))" +repage "miff:$scratch/lying.miff"
while greater 6 "$(awk -v a="$thrown" -v b="$(now)" 'BEGIN { print b - a }')"; do sleep 0.1; done
n=0
while greater 25 "$(awk -v a="$thrown" -v b="$(now)" 'BEGIN { print b - a }')"; do
  n=$((n + 1))
  import -window root -crop "${rw}x${rh}+$((ox + rx))+$((oy + ry))" +repage "miff:$scratch/poll-$n.miff"
  echo "$n $(now)" >>"$scratch/polls"
done
# The first screenshot in which the region has changed as a whole.
seen=
smoke=0
while read -r i at; do
  c=$(compare -fuzz 10% -metric AE "$scratch/lying.miff" "$scratch/poll-$i.miff" null: 2>&1)
  c=${c%%.*}
  [ "$c" -gt "$smoke" ] && smoke=$c
  [ -n "${KM_E2E_VERBOSE:-}" ] && echo "  $at s: $c"
  if [ "$c" -gt $((regionPixels / 4)) ]; then
    seen=$at
    convert "$scratch/poll-$i.miff" "$scratch/exploding.png"
    break
  fi
done <"$scratch/polls"
rm -f "$scratch"/poll-*.miff
[ -n "$seen" ] && [ "$smoke" -gt $((regionPixels / 4)) ] && [ "$smoke" -gt $((quiet * 4 + 1000)) ]
check "the smoke changes $smoke of $regionPixels pixels around the bomb at ${seen:-never} s (thrown at $thrown s, $n screenshots), the crowd alone $quiet in a second" $?
sleep 1
shot "$scratch/after.png"

xdotool key Escape 2>/dev/null
checkEnd 15
endedAt=$(now)

# The recording: 32-bit float frames from the data chunk, as the sound
# test checks them; loudness in tenths of a second.
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
u16() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
tag() { dd if="$1" bs=1 skip="$2" count=4 2>/dev/null; }
size=$(stat -c %s "$recording" 2>/dev/null || echo 0)
channels= rate= dataAt= dataSize=
at=12
while [ $((at + 8)) -le "$size" ]; do
  id=$(tag "$recording" "$at")
  len=$(u32 "$recording" $((at + 4)))
  case "$id" in
    "fmt ") channels=$(u16 "$recording" $((at + 10))) rate=$(u32 "$recording" $((at + 12))) ;;
    data) dataSize=$len dataAt=$((at + 8)) ;;
  esac
  at=$((at + 8 + len + len % 2))
done
[ -n "$dataAt" ] && [ -n "$rate" ] && [ "${channels:-0}" -gt 0 ]
check "the wave writer left a recording ($channels channels at $rate Hz)" $?
if [ -n "$dataAt" ] && [ -n "$rate" ] && [ -n "$seen" ]; then
  # The recording starts when the game opens its sound device, a moment
  # after it was started, and runs in real time until it ends: its times are
  # put on the script's clock from its length.
  offset=$(awk -v e="$endedAt" -v d="$dataSize" -v r="$rate" -v c="$channels" 'BEGIN { printf "%.2f", e - d / (4 * c * r) }')
  od -An -v -f -j "$dataAt" -N "$dataSize" "$recording" | tr -s ' ' '\n' | grep . |
    awk -v per=$((rate * channels / 10)) '{ s += $1 * $1; if (++n == per) { printf "%.9f\n", s / n; s = 0; n = 0 } }' \
      >"$scratch/loudness"
  read -r loudest loudestAt < <(awk -v o="$offset" '$1 > best { best = $1; at = (NR - 1) / 10 } END {
    printf "%.9f %.1f\n", best, at + o }' "$scratch/loudness")
  # The quiet stretch: from a second after the throw to two seconds before the smoke.
  quietMedian=$(awk -v thrown="$thrown" -v seen="$seen" -v o="$offset" '{ t = (NR - 1) / 10 + o } t > thrown + 1 && t < seen - 2' \
    "$scratch/loudness" | sort -g | awk '{ q[NR] = $1 } END { print NR ? q[int((NR + 1) / 2)] : 0 }')
  awk -v t="$loudestAt" -v s="$seen" 'BEGIN { exit !(t > s - 1.5 && t < s + 0.5) }' &&
    greater "$loudest" "$(awk -v q="$quietMedian" 'BEGIN { print q * 100 + 1e-6 }')"
  check "the loudest tenth of a second (mean square $loudest) is at $loudestAt s (the recording began at $offset s), the smoke at $seen s, the quiet before it $quietMedian" $?
fi

keepPictures
finish
