# Shared helpers of the end-to-end scripts (sourced, not run by itself).
# Each script runs the real program under an X server, drives it (a key
# script it plays, or xdotool into its window) and judges what it drew, wrote
# and played. Whatever must wait on the real clock (a window, the notice box,
# the end of the program, a picture) polls for its condition with a deadline
# and, when the deadline passes, says which condition it was waiting for.

passes=0
failures=0
check() {  # name, status of the condition
  if [ "$2" = 0 ]; then echo "ok   $1"; passes=$((passes + 1)); else echo "FAIL $1"; failures=$((failures + 1)); fi
}
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" = 0 ]
}

# a > b for decimal numbers.
greater() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# waitFor SECONDS CONDITION COMMAND...: runs COMMAND (its output passes
# through) every tenth of a second until it succeeds, 0; or, once SECONDS
# (whole) have passed on the clock, says on standard error that CONDITION
# timed out, 1.
waitFor() {
  local seconds=$1 what=$2 deadline
  shift 2
  deadline=$((${EPOCHREALTIME/./} + seconds * 1000000))
  while :; do
    "$@" && return 0
    [ "${EPOCHREALTIME/./}" -ge "$deadline" ] && break
    sleep 0.1
  done
  echo "  timed out after $seconds s waiting for $what" >&2
  return 1
}

# Seconds on the clock since $1 (a value of EPOCHREALTIME).
secondsSince() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }'; }

# Sets up a run of the game from <build-dir>: build, run, game, a scratch
# folder, and a clean-up that stops the game and any X server we started.
setUpGameRun() {
  # The game opens a sound device: the null output, unless a script sets
  # another after this (without any device the audio libraries may print).
  export ALSOFT_DRIVERS=null
  build=$(cd "$1" && pwd)
  run="$build/run"
  game="$run/kestrelmoor"
  scratch=$(mktemp -d)
  keep="${KM_E2E_SHOTS:-}"  # a folder to keep the pictures in, for looking at them
  # The game keeps its settings and pictures under the home folder: a home of
  # the run's own, so that the user's settings change nothing and nothing
  # of the run is left in them.
  export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
  mkdir -p "$HOME"
  startedX=
  pid=
  ox=0
  oy=0
  trap cleanUpGameRun EXIT
  [ -x "$game" ] || { echo "FAIL no program at $game"; exit 1; }
}
cleanUpGameRun() {
  killGame
  [ -n "$startedX" ] && kill "$startedX" 2>/dev/null
  rm -rf "$scratch"
}
# Copies the pictures to $KM_E2E_SHOTS when it is set.
keepPictures() {
  [ -n "$keep" ] || return 0
  mkdir -p "$keep" && cp "$scratch"/*.png "$keep"/ 2>/dev/null
  return 0
}

# Starts Xvfb with any arguments given; it picks a display no other server
# holds (so that runs side by side never share one) and says which once it
# is ready. Sets startedX to its pid and displayNumber; 1 when no server
# came up within 20 s.
startX() {
  local numberFile="$scratch/display"
  : >"$numberFile"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "$@" 3>"$numberFile" >/dev/null 2>&1 &
  startedX=$!
  waitFor 20 "Xvfb to name its display" grep -q . "$numberFile" || return 1
  displayNumber=$(head -1 "$numberFile")
}
# Uses $DISPLAY, or a server of our own when there is none.
useDisplay() {
  [ -n "${DISPLAY:-}" ] && return 0
  startX || { echo "FAIL no X server"; exit 1; }
  export DISPLAY=":$displayNumber"
}

# Binds the game's sound to the audio backend's wave writer, recording into $1.
recordSoundInto() {
  printf '[wave]\nfile = %s\n' "$1" >"$scratch/alsoft.conf"
  export ALSOFT_DRIVERS=wave ALSOFT_CONF="$scratch/alsoft.conf"
}

# The ids of the top-level windows named exactly $1, one a line; windowNamed
# the first of them. Read from the window tree, since xdotool's name search
# misses windows whose name is a UTF-8 string (as SDL's message boxes set it).
windowsNamed() {
  xwininfo -root -children 2>/dev/null | awk -v name="\"$1\":" 'index($0, " " name " ") { print $1 }'
}
windowNamed() { windowsNamed "$1" | head -1 | grep .; }
noWindowNamed() { ! windowNamed "$1" >/dev/null; }
processEnded() { ! kill -0 "$1" 2>/dev/null; }
# The window of the game $pid: named Kestrelmoor, with its process id.
gameWindow() {
  local id
  for id in $(windowsNamed Kestrelmoor); do
    xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q " = $pid\$" && { echo "$id"; return 0; }
  done
  return 1
}
# The notice box over the game window $win: named D3D, transient for it. (The
# box is shown by a process of the game's own, so it has another pid.)
noticeBox() {
  local id
  for id in $(windowsNamed D3D); do
    xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -q "# $win\$" && { echo "$id"; return 0; }
  done
  return 1
}
noNoticeBox() { ! noticeBox >/dev/null; }
# Ends the game $pid at once with the processes it started (its message
# boxes run in one of their own, which would outlive it), by their ids.
killGame() {
  local children
  [ -n "$pid" ] || return 0
  children=$(ps -o pid= --ppid "$pid" 2>/dev/null)
  kill -9 "$pid" $children 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
}

# Waits up to $2 seconds for a window named $1; echoes its id.
waitWindow() { waitFor "$2" "a window named $1" windowNamed "$1"; }
# Waits up to $2 seconds for process $1 to end; sets exitStatus.
waitExit() {
  exitStatus=
  waitFor "$2" "the program to end" processEnded "$1" || return 1
  wait "$1"
  exitStatus=$?
}

# The whole screen as a picture.
shot() { import -window root "png:$1"; }
# The game window's 800 by 600 as a picture, in the window's own coordinates.
grabWindow() { import -window root -crop "800x600+$ox+$oy" +repage "png:$1"; }

# "R G B" of one pixel of a picture.
pixel() {
  convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | sed -n 2p |
    sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/'
}

# The window shows a frame of the game: its middle is not black, as the
# window is before the first frame. Grabs the window into $scratch/drawn.png.
frameDrawn() {
  local centre
  grabWindow "$scratch/drawn.png" || return 1
  centre=$(pixel "$scratch/drawn.png" 400 300)
  [ -n "$centre" ] && [ "$centre" != "0 0 0" ]
}

# Regions are W H X Y in the picture's own coordinates.
# Share (0 to 1) of bright pixels (grey level above 50 %) in a region.
brightShare() {
  convert "$1" -crop "${2}x${3}+${4}+${5}" +repage -colorspace gray -threshold 50% -format "%[fx:mean]" info:
}
# Share of dark pixels (grey level below 15 %) in a region.
darkShare() {
  convert "$1" -crop "${2}x${3}+${4}+${5}" +repage -colorspace gray -negate -threshold 85% -format "%[fx:mean]" info:
}
# Share of strongly coloured pixels (saturation above 60 %) in a region.
colouredShare() {
  convert "$1" -crop "${2}x${3}+${4}+${5}" +repage -colorspace HSL -channel G -separate +channel -threshold 60% \
    -format "%[fx:mean]" info:
}
# changedPixels A B FUZZ W H X Y: how many pixels of the region differ by more
# than FUZZ (a percentage) between pictures A and B.
changedPixels() {
  local n region="[${4}x${5}+${6}+${7}]"
  n=$(compare -fuzz "$3%" -metric AE "$1$region" "$2$region" null: 2>&1)
  echo "${n%%[. ]*}"
}
# newShare BEFORE AFTER TEST W H X Y: the share of the region's pixels that
# pass TEST (an -fx expression of a pixel p, such as "p.r > 0.5") in AFTER
# but not in BEFORE.
newShare() {
  local test=$3
  convert "$1" "$2" -crop "${4}x${5}+${6}+${7}" +repage \
    -fx "(${test//p./v.}) && !(${test//p./u.}) ? 1 : 0" -format "%[fx:mean]" info:
}

# stillPicture FILE W H X Y: grabs the window into FILE; 0 when the region
# differs from the previous grab into FILE in fewer than 0.1 % of its pixels
# (by more than 4 %): the picture has come to rest there.
stillPicture() {
  local previous="$1.previous" n
  [ -f "$1" ] && mv "$1" "$previous"
  grabWindow "$1" || return 1
  [ -f "$previous" ] || return 1
  n=$(changedPixels "$previous" "$1" 4 "$2" "$3" "$4" "$5")
  rm -f "$previous"
  [ -n "$n" ] && [ $((n * 1000)) -lt $(($2 * $3)) ]
}
# waitStill SECONDS WHAT FILE W H X Y: waits until the region has come to rest
# (WHAT says what settles); the last picture is in FILE.
waitStill() {
  local seconds=$1 what=$2
  shift 2
  rm -f "$1"
  waitFor "$seconds" "$what to come to rest" stillPicture "$@"
}

# startGame [ARGUMENT...]: starts the game in $run with the arguments given,
# standard output into $scratch/stdout and standard error into
# $scratch/stderr; sets pid. startGameIn DIR [ARGUMENT...] starts it in DIR. Waits for its window (win; its origin on the
# screen in ox, oy), gives it the focus and, as the software rasterizer
# notice comes (when it does) before the first frame, waits until the notice
# has shown, a frame is drawn or the program has ended. A notice is
# dismissed with Return and the window given the focus again. 0 once the
# window is up, 1 (and the check fails) when it is not.
startGame() { startGameIn "$run" "$@"; }
startGameIn() {
  local geometry box dir=$1
  shift
  (cd "$dir" && exec "$game" "$@" >"$scratch/stdout" 2>"$scratch/stderr") &
  pid=$!
  win=$(waitFor 30 "the game window" gameWindow)
  check "the game window is up" $?
  [ -n "$win" ] || return 1
  geometry=$(xdotool getwindowgeometry "$win" 2>/dev/null)
  ox=$(echo "$geometry" | sed -nE 's/.*Position: ([0-9]+),([0-9]+).*/\1/p')
  oy=$(echo "$geometry" | sed -nE 's/.*Position: ([0-9]+),([0-9]+).*/\2/p')
  ox=${ox:-20}
  oy=${oy:-20}
  timeout 10 xdotool windowfocus --sync "$win" 2>/dev/null
  waitFor 60 "the notice box, a drawn frame or the end of the program" noticeFrameOrEnd || return 1
  noticeBox >/dev/null || return 0
  waitFor 20 "the notice box to close" dismissNotice || return 1
  processEnded "$pid" || timeout 10 xdotool windowfocus --sync "$win" 2>/dev/null
  return 0
}
noticeFrameOrEnd() { noticeBox >/dev/null || processEnded "$pid" || frameDrawn; }
# Return into the notice box while it stays (a key sent as the box appears
# may go unseen); 0 once it has gone.
dismissNotice() {
  local box
  box=$(noticeBox) || return 0
  xdotool key --window "$box" Return 2>/dev/null
  sleep 0.2
  noNoticeBox
}

# Waits for the first drawn frame of a game started with startGame; checks it.
waitFirstFrame() {
  waitFor 60 "the first frame to be drawn" frameDrawn
  check "the game draws its first frame" $?
}

# The window shows the playing screen: its four head-up texts are there
# (their bright shares in hudFps, hudDeaths, hudModes, hudWeapon). Grabs the
# window into $scratch/play.png.
hudShown() {
  grabWindow "$scratch/play.png" || return 1
  hudFps=$(brightShare "$scratch/play.png" 60 18 10 11)
  hudDeaths=$(brightShare "$scratch/play.png" 150 18 10 571)
  hudModes=$(brightShare "$scratch/play.png" 60 18 730 11)
  hudWeapon=$(brightShare "$scratch/play.png" 120 18 670 571)
  greater "$hudFps" 0.03 && greater "$hudDeaths" 0.03 && greater "$hudModes" 0.03 && greater "$hudWeapon" 0.03
}
# Return on the title, then waits for the playing screen.
startPlaying() {
  xdotool key Return 2>/dev/null
  waitFor 30 "the head-up texts of the playing screen" hudShown
}

# endGame SECONDS: Escape into the window, then checks that the program ends
# within SECONDS with status 0 and nothing on standard error.
endGame() {
  xdotool key Escape 2>/dev/null
  checkEnd "$1"
}
# checkEnd SECONDS: the program ends within SECONDS (killed when it does
# not), with status 0 and nothing on standard error.
checkEnd() {
  waitExit "$pid" "$1"
  local ended=$?
  check "the program ends" $ended
  if [ "$ended" = 0 ]; then pid=; else killGame; fi
  [ "${exitStatus:-x}" = 0 ]
  check "with exit status 0 (got ${exitStatus:-none})" $?
  [ ! -s "$scratch/stderr" ]
  check "nothing was written to standard error" $?
  [ -s "$scratch/stderr" ] && sed 's/^/  stderr: /' "$scratch/stderr" | head -20
  return 0
}

# playScript NAME SECONDS [FRAME:PICTURE...]: plays the key script
# tests/e2e/scripts/NAME.keys in the real program (its window, device and
# sound) and keeps the picture of each FRAME in $scratch/PICTURE.png. Checks
# that it ends within SECONDS with status 0 and nothing on standard error,
# that every picture was written, and that it played the script frame for
# frame: the digest of its tables at the end is the headless runner's.
playScript() {
  local name=$1 seconds=$2 item args=() missing= real headless
  shift 2
  for item in "$@"; do args+=(--shot "${item%%:*}:$scratch/${item#*:}.png"); done
  startGame --play "$here/scripts/$name.keys" --digest "${args[@]}" || return 1
  checkEnd "$seconds"
  for item in "$@"; do [ -s "$scratch/${item#*:}.png" ] || missing="$missing ${item#*:}"; done
  [ -z "$missing" ]
  check "the pictures of the frames were written${missing:+ (missing:$missing)}" $?
  real=$(sed -n 's/^digest //p' "$scratch/stdout")
  headless=$("$build/tools/headless/kestrelmoor-headless" --data "$run" --script "$here/scripts/$name.keys" |
    sed -n 's/^digest //p')
  [ -n "$real" ] && [ "$real" = "$headless" ]
  check "it played the script frame for frame (digest ${real:-none}, headless ${headless:-none})" $?
}

# A copy of the built data folder in $scratch/$1 to damage; echoes its path.
copyRun() {
  rm -rf "${scratch:?}/$1"
  mkdir -p "$scratch/$1"
  cp -r "$run/datlib" "$scratch/$1/"
  echo "$scratch/$1"
}

# 0 when the build in $build was made with the sanitizers.
sanitizerBuild() { grep -q '^KM_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; }

# The wave writer's recording $1: sets rate, channels, format, bits, dataAt
# and dataSize from its chunks (empty where a chunk is missing) and size.
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
u16() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
tag() { dd if="$1" bs=1 skip="$2" count=4 2>/dev/null; }
readWave() {
  local at id len
  size=$(stat -c %s "$1" 2>/dev/null || echo 0)
  format= channels= rate= bits= dataSize= dataAt=
  at=12
  while [ $((at + 8)) -le "$size" ]; do
    id=$(tag "$1" "$at")
    len=$(u32 "$1" $((at + 4)))
    case "$id" in
      "fmt ") format=$(u16 "$1" $((at + 8))) channels=$(u16 "$1" $((at + 10)))
              rate=$(u32 "$1" $((at + 12))) bits=$(u16 "$1" $((at + 22))) ;;
      data) dataSize=$len dataAt=$((at + 8)) ;;
    esac
    at=$((at + 8 + len + len % 2))
  done
}
