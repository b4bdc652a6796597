# The window around the game, with the real program: a damaged settings.ini
# (a table of cases: empty, binary, unknown keys, absurd sizes, an unwritable
# configuration folder) starts it with the defaults and names what it
# ignored; --window and --fullscreen; F11 there and back, a resize kept in the
# file; Pause holding the picture with PAUSE over it; PrintScreen's PNG.
# Usage: bash window.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -d "$run/datlib" ] || { echo "FAIL no data folder at $run/datlib"; exit 1; }
useDisplay
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data"
mkdir -p "$HOME"
screen=$(xdpyinfo | awk '/dimensions:/ { print $2; exit }')

size() { xdotool getwindowgeometry "$win" 2>/dev/null | sed -nE 's/.*Geometry: ([0-9]+x[0-9]+).*/\1/p'; }
sizeIs() { [ "$(size)" = "$1" ]; }
# The playing screen's death count, bottom left, wherever the window's size puts it.
hudShownAnywhere() {
  local w=${1:-} h
  w=$(size); h=${w#*x}; w=${w%x*}
  import -window root -crop "${w}x${h}+$ox+$oy" +repage -resize 800x600\! "png:$scratch/hud.png" &&
    greater "$(brightShare "$scratch/hud.png" 150 18 10 571)" 0.03
}
# Escape, then the program ends with status 0; its standard error is compared by the caller.
quit() {
  xdotool key Escape 2>/dev/null
  if waitExit "$pid" 30; then pid=; else kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=; exitStatus=; fi
  [ "${exitStatus:-x}" = 0 ]
  check "$1: it ends with status 0 (got ${exitStatus:-none})" $?
}

# name | the file's bytes (printf format) | window size | lines on standard error (F: the file)
cases="empty||800x600|
comments and blank lines|# mine\n\n  \n|800x600|
binary|\x7fELF\x02\x01\x01\x00\x00\x00\n\xff\xfe\x00\x01\x02\n|800x600|F:1: not text, ignored;F:2: not text, ignored
unknown keys|colour=blue\nwindow_width=1000\nvolume=11\n|1000x600|F:1: unknown setting \"colour\", ignored;F:3: unknown setting \"volume\", ignored
absurd sizes|window_width=0\nwindow_height=9999999999\nfullscreen=2\n|800x600|F:1: window_width must be a whole number from 160 to 16384, ignored;F:2: window_height must be a whole number from 120 to 16384, ignored;F:3: fullscreen must be 0 or 1, not \"2\", ignored"
while IFS='|' read -r name bytes expectedSize lines; do
  export XDG_CONFIG_HOME="$scratch/config-${name// /-}"
  file="$XDG_CONFIG_HOME/kestrelmoor/settings.ini"
  mkdir -p "$(dirname "$file")"
  printf "$bytes" >"$file"
  cp "$file" "$scratch/before"
  startGame || continue
  waitFirstFrame
  waitFor 10 "the window at $expectedSize" sizeIs "$expectedSize"
  check "$name: the window is $expectedSize (got $(size))" $?
  quit "$name"
  expected=$(printf '%s' "$lines" | tr ';' '\n' | sed "s|^F:|kestrelmoor: $file:|")
  [ "$(cat "$scratch/stderr")" = "$expected" ]
  check "$name: standard error names what was ignored, and nothing else" $?
  [ "$(cat "$scratch/stderr")" = "$expected" ] || sed 's/^/  stderr: /' "$scratch/stderr" | head -8
  cmp -s "$file" "$scratch/before"
  check "$name: the file is left as it was" $?
done <<<"$cases"

# An unwritable configuration folder: a file where it should be.
export XDG_CONFIG_HOME="$scratch/config-file"
echo "not a folder" >"$XDG_CONFIG_HOME"
startGame && waitFirstFrame
[ ! -s "$scratch/stderr" ]
check "unwritable folder: it starts with the defaults, saying nothing yet" $?
sizeIs 800x600
check "unwritable folder: the window is 800x600" $?
xdotool key F11 2>/dev/null
waitFor 10 "the fullscreen window" sizeIs "$screen"
check "unwritable folder: F11 makes the window fullscreen ($screen)" $?
xdotool key F11 2>/dev/null
waitFor 10 "the window back at 800x600" sizeIs 800x600
check "unwritable folder: F11 again brings the 800x600 window back" $?
quit "unwritable folder"
[ "$(cat "$scratch/stderr")" = "kestrelmoor: cannot save the settings in $XDG_CONFIG_HOME/kestrelmoor/settings.ini: Not a directory" ]
check "unwritable folder: one line says the settings cannot be saved" $?
sed 's/^/  stderr: /' "$scratch/stderr" | head -4

# The command line's window, fullscreen and back, and a resize kept.
export XDG_CONFIG_HOME="$scratch/config"
file="$XDG_CONFIG_HOME/kestrelmoor/settings.ini"
startGame --window 640x480 --fullscreen && waitFirstFrame
waitFor 10 "the fullscreen window" sizeIs "$screen"
check "--fullscreen: the window covers the screen ($screen)" $?
[ ! -e "$file" ]
check "--fullscreen --window: nothing is written before a setting changes" $?
xdotool key F11 2>/dev/null
waitFor 10 "the 640x480 window" sizeIs 640x480
check "F11 leaves fullscreen for the --window size" $?
waitFor 10 "the settings file" grep -qx fullscreen=0 "$file"
check "the change is written" $?
xdotool windowsize "$win" 1000 700 2>/dev/null
waitFor 10 "the resized window's size in the file" grep -qx window_width=1000 "$file"
grep -qx window_height=700 "$file"
check "a resize is kept in settings.ini ($(tr '\n' ' ' <"$file"))" $?
[ -z "$(ls "$XDG_CONFIG_HOME/kestrelmoor" | grep -vx settings.ini)" ]
check "no temporary file is left beside it" $?
quit "the command line's window"
[ ! -s "$scratch/stderr" ]
check "nothing on standard error" $?

# The next run opens the window the file keeps; Pause, and PrintScreen.
startGame && waitFirstFrame
sizeIs 1000x700
check "the next run opens the 1000x700 window it kept" $?
# The picture fills the height: 933 by 700, 33 pixels of black bar at each side.
bars() {
  import -window root -crop "1000x700+$ox+$oy" +repage "png:$scratch/big.png" &&
    [ "$(pixel "$scratch/big.png" 10 350)" = "0 0 0" ] && [ "$(pixel "$scratch/big.png" 990 350)" = "0 0 0" ] &&
    [ "$(pixel "$scratch/big.png" 500 350)" != "0 0 0" ]
}
waitFor 10 "the scaled picture between its bars" bars
check "the picture is scaled to the window between black bars" $?
xdotool key p 2>/dev/null
# Paused: the band and its word in the middle of the scaled picture, and the picture at rest.
pausedShown() {
  import -window root -crop "1000x700+$ox+$oy" +repage "png:$scratch/paused.png" &&
    greater "$(darkShare "$scratch/paused.png" 900 10 50 326)" 0.9 &&
    greater "$(brightShare "$scratch/paused.png" 80 20 460 340)" 0.05
}
waitFor 10 "PAUSE over the picture" pausedShown
check "P shows PAUSE over the last picture" $?
# The blinking prompt, (10, 540) to (160, 558) in the picture, where the 1000x700 window shows it.
grabBig() { import -window root -crop "1000x700+$ox+$oy" +repage "png:$1"; }
promptChanges() {
  grabBig "$scratch/a.png"
  sleep 0.4
  grabBig "$scratch/b.png"
  changedPixels "$scratch/a.png" "$scratch/b.png" 10 175 22 44 629
}
still=$(promptChanges)
[ "${still:-1}" = 0 ]
check "while paused the blinking prompt stands still ($still pixels changed in 0.4 s)" $?
xdotool key Print 2>/dev/null
shotFile() { ls "$XDG_DATA_HOME"/kestrelmoor/screenshots/kestrelmoor-*.png 2>/dev/null | head -1 | grep .; }
waitFor 10 "the screenshot" shotFile >/dev/null
check "PrintScreen saves a PNG in XDG_DATA_HOME/kestrelmoor/screenshots without a pictures folder" $?
shotWhole() { [ "$(identify -format '%wx%h' "$(shotFile)" 2>/dev/null)" = 800x600 ]; }
waitFor 10 "the whole screenshot" shotWhole
check "the screenshot is the 800x600 picture" $?
# Where the window showed the word (bright), the picture has the night sky.
greater 0.02 "$(brightShare "$(shotFile)" 70 18 365 291)"
check "the screenshot is the picture, without PAUSE over it" $?
xdotool key p 2>/dev/null
# Blinking again: a picture of the prompt differs from the first one taken
# after P. (Two pictures a fixed time apart may both fall in the same phase
# of the blink when grabbing them takes as long as the rest of its period.)
grabBig "$scratch/unpaused.png"
blinking() {
  local n
  grabBig "$scratch/now.png"
  n=$(changedPixels "$scratch/unpaused.png" "$scratch/now.png" 10 175 22 44 629)
  [ "${n:-0}" -gt 20 ]
}
waitFor 10 "the prompt blinking again" blinking
check "P again: the frames go on" $?
quit "pause and screenshot"
[ ! -s "$scratch/stderr" ]
check "nothing on standard error" $?
# Mouse look turns by the mouse's own motion whatever the window's size: the
# same moves, recorded in windows of half, once and 1.2 times the picture's
# size, give the game the same motion (the recording holds what each frame's
# readMouseDelta gave).
mouseTotal() {  # the sum of a recording's horizontal mouse motion
  tr ' ' '\n' <"$1" | awk -F: '$2 == "MOUSE" { n = split($1, r, "-"); f = n > 1 ? r[2] - r[1] + 1 : 1; t += $3 * f }
    END { print t + 0 }'
}
totals=
for window in 400x300 800x600 960x720; do
  startGame --window "$window" --record "$scratch/look-$window.keys"
  waitFor 10 "the $window window" sizeIs "$window"
  xdotool key Return 2>/dev/null
  waitFor 30 "the playing screen" hudShownAnywhere 2>/dev/null || sleep 1
  xdotool key F2 2>/dev/null
  sleep 0.5
  for _ in 1 2 3 4 5 6 7 8; do
    xdotool mousemove_relative -- 25 0 2>/dev/null
    sleep 0.1
  done
  sleep 0.5
  quit "mouse look in a $window window"
  totals="$totals $(mouseTotal "$scratch/look-$window.keys")"
done
# The first motion after mouse look comes on is dropped (it may be the jump of the
# pointer being caught), so seven of the eight moves count: -175 in the game's sign.
[ "$totals" = " -175 -175 -175" ]
check "in windows of 400x300, 800x600 and 960x720 the same moves reach the game as the same motion (got$totals)" $?
finish
