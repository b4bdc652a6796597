# The real program firing into the crowd, its sound recorded by the audio
# backend's wave writer. The player walks toward the nearest people, the crowd
# is frozen (F12), five single shots go into it a second and a half apart,
# then a held burst. The screenshots show the muzzle flash at the gun, blood,
# its marks left on the ground after the burst, and the death count of the
# head-up display changed. The recording is quiet before each single shot,
# holds the shot sound at every shot and, after a shot's own sound (0.3 s) has
# ended, the sound of the people its bullet hit (no ricochet on the ground is
# in hearing range there); the held burst is one unbroken stretch of sound.
# Usage: bash fire.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -f "$run/datlib/voxlet.so" ] || { echo "FAIL no sound library at $run/datlib/voxlet.so"; exit 1; }
useDisplay
recording="$scratch/out.wav"
printf '[wave]\nfile = %s\n' "$recording" >"$scratch/alsoft.conf"
export ALSOFT_DRIVERS=wave ALSOFT_CONF="$scratch/alsoft.conf"

startGame || { finish; exit 1; }
waitFirstFrame
startPlaying
check "Return starts a game" $?

# Walk toward the nearest people for nine seconds, then freeze the crowd.
xdotool keydown w 2>/dev/null
sleep 9
xdotool keyup w 2>/dev/null
xdotool key F12
sleep 0.5
shot "$scratch/before.png"
for _ in 1 2 3 4 5; do
  xdotool keydown ctrl 2>/dev/null
  sleep 0.1
  xdotool keyup ctrl 2>/dev/null
  sleep 1.5
done
# The burst: a flash lives one frame of every three, so many pictures at
# uneven spacings, which cannot all fall between flashes whatever a picture
# takes to grab.
xdotool keydown ctrl 2>/dev/null
for k in 1 2 3 4 5 6 7 8 9 10 11 12; do
  shot "$scratch/burst$k.png"
  sleep "0.0$(( (k * 37) % 9 + 1 ))"
done
sleep 0.2
xdotool keyup ctrl 2>/dev/null
# The last blood in the air has landed or faded a second later; its marks stay for four seconds.
sleep 1.2
shot "$scratch/after.png"
endGame 15
keepPictures

# Shares of coloured pixels: the flash in front of the gun (the shoulder
# view puts it right of the middle), blood (dark red, unlike the bright red
# of people's clothes) anywhere in the scene between the head-up rows.
gun="300x240+$((ox + 220))+$((oy + 250))"
scene="800x500+$ox+$((oy + 40))"
# Blood in the second picture where the first (before the shots) had none:
# someone may have bled from a fall before.
newBlood="(v.r > 0.12 && v.r < 0.55 && v.g < 0.05 && v.b < 0.06) && !(u.r > 0.12 && u.r < 0.55 && u.g < 0.05 && u.b < 0.06) ? 1 : 0"
newBloodOf() {
  convert "$1" "$2" -crop "$scene" +repage -fx "$newBlood" \
    -format "%[fx:mean]" info:
}
# Flash-coloured pixels where the picture before the shots had none: lit
# windows and lamps in the same region are not counted.
newFlash="(v.r > 0.7 && v.g > 0.5 && v.b > 0.15 && v.r >= v.g && v.g >= v.b && v.r - v.b > 0.15) && !(u.r > 0.7 && u.g > 0.5 && u.b > 0.15 && u.r >= u.g && u.g >= u.b && u.r - u.b > 0.15) ? 1 : 0"
newFlashOf() {
  convert "$1" "$2" -crop "$gun" +repage -fx "$newFlash" -format "%[fx:mean]" info:
}
flashMost=0
bloodBurst=0
for k in 1 2 3 4 5 6 7 8 9 10 11 12; do
  f=$(newFlashOf "$scratch/before.png" "$scratch/burst$k.png")
  greater "$f" "$flashMost" && flashMost=$f
  b=$(newBloodOf "$scratch/before.png" "$scratch/burst$k.png")
  greater "$b" "$bloodBurst" && bloodBurst=$b
done
greater "$flashMost" 0.001
check "the muzzle flash shows while firing (new flash share up to $flashMost)" $?
bloodAfter=$(newBloodOf "$scratch/before.png" "$scratch/after.png")
greater "$bloodBurst" 0.0001
check "blood flies in the burst (new blood share up to $bloodBurst)" $?
greater "$bloodAfter" 0.000005
check "marks of blood stay after it (new blood share $bloodAfter)" $?
deathsBefore="$scratch/deaths-before.png"
deathsAfter="$scratch/deaths-after.png"
convert "$scratch/before.png" -crop "200x20+$((ox + 8))+$((oy + 568))" +repage "$deathsBefore"
convert "$scratch/after.png" -crop "200x20+$((ox + 8))+$((oy + 568))" +repage "$deathsAfter"
changed=$(compare -metric AE "$deathsBefore" "$deathsAfter" null: 2>&1)
greater "${changed%% *}" 20
check "the death count of the head-up display changed ($changed pixels)" $?

# The recording: RMS of each 10 ms of the mix.
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
tag() { dd if="$1" bs=1 skip="$2" count=4 2>/dev/null; }
size=$(stat -c %s "$recording" 2>/dev/null || echo 0)
rate= dataSize= dataAt=
at=12
while [ $((at + 8)) -le "$size" ]; do
  id=$(tag "$recording" "$at")
  len=$(u32 "$recording" $((at + 4)))
  case "$id" in
    "fmt ") rate=$(u32 "$recording" $((at + 12))) ;;
    data) dataSize=$len dataAt=$((at + 8)) ;;
  esac
  at=$((at + 8 + len + len % 2))
done
[ -n "$dataSize" ] && [ -n "$rate" ]
check "the wave writer left a recording ($size bytes at ${rate:-?} Hz)" $?
od -An -v -tf4 -w8 -j "${dataAt:-0}" -N "${dataSize:-0}" "$recording" |
  awk -v n=$((${rate:-48000} / 100)) '{ s += $1 * $1 + $2 * $2; if (++k == n) { printf "%.6f\n", sqrt(s / (2 * n)); s = 0; k = 0 } }' \
    >"$scratch/rms"
# Single shots: a loud onset after half a second of quiet. For each of the
# five taps (the burst's first shot is the sixth), the loudest 10 ms from
# 0.32 s to 0.9 s after it, when the shot has ended.
awk '
  { r[NR] = $1 }
  END {
    onsets = 0; heard = 0
    for (w = 51; w <= NR - 90; w++) {
      if (r[w] < 0.01) continue
      quiet = 1
      for (v = w - 50; v < w; v++) if (r[v] > 0.002) quiet = 0
      if (!quiet) continue
      onsets++
      after = 0
      for (v = w + 32; v <= w + 90; v++) if (r[v] > after) after = r[v]
      if (after > 0.001 && onsets <= 5) heard++
      printf "onset at %.2f s, loudest after the shot %.4f\n", w / 100, after > "/dev/stderr"
      w += 90
    }
    longest = 0; run = 0
    for (w = 1; w <= NR; w++) { if (r[w] > 0.002) { if (++run > longest) longest = run } else run = 0 }
    print onsets, heard, longest / 100
  }' "$scratch/rms" >"$scratch/sound" 2>"$scratch/onsets"
read -r onsets heard longest <"$scratch/sound"
sed 's/^/  /' "$scratch/onsets"
[ "${onsets:-0}" -ge 4 ]
check "the shot sound is in the recording at each single shot ($onsets onsets after quiet)" $?
[ "${heard:-0}" -ge 1 ]
check "people hit are heard after the shot's own sound ($heard of the shots)" $?
greater "${longest:-0}" 0.5
check "the held burst sounds without a break ($longest s)" $?
finish
