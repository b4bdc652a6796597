# The real program firing into the crowd, playing tests/e2e/scripts/fire.keys
# (the player walks toward the nearest people, the crowd is frozen with F12,
# five single shots go into it a second and a half apart, then a held burst)
# with its sound recorded by the audio backend's wave writer. Its pictures at
# fixed frames show the muzzle flash at the gun in the frame of a shot and
# in no other, blood flying from the first person a single shot kills, its
# marks left on the ground once it has landed, and the death count of the
# head-up display changed after the burst. In the recording the shot sound
# sets in at every single shot and at the burst and, after a shot's own sound
# (0.3 s) has ended, the sound of the people its bullet hit follows; the
# held burst is one unbroken stretch of sound.
# Usage: bash fire.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -f "$run/datlib/voxlet.so" ] || { echo "FAIL no sound library at $run/datlib/voxlet.so"; exit 1; }
useDisplay
recording="$scratch/out.wav"
recordSoundInto "$recording"

# The first kill of the single shots, from the headless runner, which plays
# the script to the same tables frame for frame (checked below by the
# digest): the frame the death count first rises from frame 230 on.
killed=$("$build/tools/headless/kestrelmoor-headless" --data "$run" --script "$here/scripts/fire.keys" --crowd-stats 1 |
  sed -nE 's/^crowd frame ([0-9]+):.*deaths ([0-9]+)\).*/\1 \2/p' |
  awk '$1 == 229 { before = $2 } $1 > 229 && $1 < 380 && $2 > before { print $1; exit }')
[ -n "$killed" ]
check "a single shot of the script kills someone (frame ${killed:-none})" $?
killed=${killed:-300}
# Pictures: 229 the frozen crowd before the shots; 230 the first single
# shot, 232 two frames after it; two frames after the first kill, its blood
# in the air; the frame before the next single shot, when that blood has
# landed (it takes some 16 frames) and the next shot has not yet drawn any;
# the burst fires at 380 and every third frame after; 460, long after the
# burst, the new death count.
landed=$((230 + 30 * ((killed - 230 + 30) / 30) - 1))
playScript fire 180 229:before 230:shot 232:after-shot $((killed + 2)):blood $landed:marks 383:burst 384:burst-1 \
  385:burst-2 386:burst-3 460:after || { finish; exit 1; }

# The flash at the muzzle (the shoulder view puts it right of the middle,
# below the horizon): the share of the pixels there that are brighter by a
# third of full scale (the mean of the channels) than before the shots, and
# warm (more red than blue). The grey smoke, the shell case and people
# knocked about by a bullet make only a few such. Blood (dark red, unlike the bright red of people's clothes) anywhere
# in the scene between the head-up rows, counted only where the picture
# before the shots had none: people may have bled from falls before.
scene="800 500 0 40"
blood="p.r > 0.12 && p.r < 0.55 && p.g < 0.05 && p.b < 0.06"
flashIn() {
  convert "$scratch/before.png" "$scratch/$1.png" -crop "140x110+290+290" +repage \
    -fx "v.r + v.g + v.b - u.r - u.g - u.b > 0.9 && v.r - v.b > 0.1 ? 1 : 0" -format "%[fx:mean]" info:
}
bloodIn() { newShare "$scratch/before.png" "$scratch/$1.png" "$blood" $scene; }
flashes() { greater "$1" 0.015; }
noFlash() { greater 0.005 "$1"; }

shot=$(flashIn shot)
afterShot=$(flashIn after-shot)
flashes "$shot" && noFlash "$afterShot"
check "the muzzle flash shows in the frame of a single shot and is gone two frames later (brightened share $shot, then $afterShot)" $?
b0=$(flashIn burst) b1=$(flashIn burst-1) b2=$(flashIn burst-2) b3=$(flashIn burst-3)
flashes "$b0" && noFlash "$b1" && noFlash "$b2" && flashes "$b3"
check "in the burst the flash shows one frame of three (brightened share $b0, $b1, $b2, $b3)" $?
flying=$(bloodIn blood)
greater "$flying" 0.0005
check "blood flies from the person the shot killed (new blood share $flying at frame $((killed + 2)))" $?
marks=$(bloodIn marks)
greater "$marks" 0.0001
check "its marks lie on the ground once it has landed (new blood share $marks at frame $landed)" $?
changed=$(changedPixels "$scratch/before.png" "$scratch/after.png" 0 200 20 8 568)
[ "${changed:-0}" -gt 20 ]
check "the death count of the head-up display changed ($changed pixels)" $?

# The recording: RMS of each 10 ms of the mix.
readWave "$recording"
[ -n "$dataSize" ] && [ -n "$rate" ]
check "the wave writer left a recording ($size bytes at ${rate:-?} Hz)" $?
od -An -v -tf4 -w8 -j "${dataAt:-0}" -N "${dataSize:-0}" "$recording" |
  awk -v n=$((${rate:-48000} / 100)) '{ s += $1 * $1 + $2 * $2; if (++k == n) { printf "%.6f\n", sqrt(s / (2 * n)); s = 0; k = 0 } }' \
    >"$scratch/rms"
# Shots: a loud onset, the sound rising more than threefold within 50 ms (a
# ricochet or a hit still sounding from an earlier shot does not hide it),
# each at least 0.9 s after the one before. For each of the five taps (the
# burst's first shot is the sixth), the loudest 10 ms from 0.32 s to 0.9 s
# after it, when the shot has ended.
awk '
  { r[NR] = $1 }
  END {
    onsets = 0; heard = 0
    for (w = 6; w <= NR - 90; w++) {
      if (r[w] < 0.01) continue
      before = 0
      for (v = w - 5; v < w; v++) if (r[v] > before) before = r[v]
      if (r[w] <= 3 * before) continue
      onsets++
      after = 0
      for (v = w + 32; v <= w + 90; v++) if (r[v] > after) after = r[v]
      if (after > 0.001 && onsets <= 5) heard++
      printf "onset at %.2f s (from %.4f to %.4f), loudest after the shot %.4f\n", w / 100, before, r[w], after > "/dev/stderr"
      w += 90
    }
    longest = 0; run = 0
    for (w = 1; w <= NR; w++) { if (r[w] > 0.002) { if (++run > longest) longest = run } else run = 0 }
    print onsets, heard, longest / 100
  }' "$scratch/rms" >"$scratch/sound" 2>"$scratch/onsets"
read -r onsets heard longest <"$scratch/sound"
sed 's/^/  /' "$scratch/onsets"
[ "${onsets:-0}" -ge 6 ]
check "the shot sound sets in at each single shot and at the burst ($onsets onsets)" $?
[ "${heard:-0}" -ge 1 ]
check "people hit are heard after the shot's own sound ($heard of the shots)" $?
greater "${longest:-0}" 1.5
check "the burst of two seconds sounds without a break ($longest s)" $?
keepPictures
finish
