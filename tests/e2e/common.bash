# Shared helpers of the end-to-end scripts (sourced, not run by itself).
# Each script runs the real program under an X server, drives it with xdotool
# and reads it back from screenshots.

passes=0
failures=0
check() {  # name, status of the condition
  if [ "$2" = 0 ]; then echo "ok   $1"; passes=$((passes + 1)); else echo "FAIL $1"; failures=$((failures + 1)); fi
}
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" = 0 ]
}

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
  startedX=
  pid=
  trap cleanUpGameRun EXIT
  [ -x "$game" ] || { echo "FAIL no program at $game"; exit 1; }
}
cleanUpGameRun() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$startedX" ] && kill "$startedX" 2>/dev/null
  rm -rf "$scratch"
}

# A display number with no server on it.
freeDisplay() {
  local n
  for n in $(seq "$1" "$(($1 + 60))"); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then echo "$n"; return 0; fi
  done
  return 1
}

# Starts Xvfb on a free display from $1 with any further arguments; sets
# startedX to its pid and echoes the display number.
startX() {
  local first=$1 n
  shift
  n=$(freeDisplay "$first") || return 1
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp "$@" >/dev/null 2>&1 &
  startedX=$!
  for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  displayNumber=$n
}

# The id of the top-level window named exactly $1. Read from the window tree,
# since xdotool's name search misses windows whose name is a UTF-8 string (as
# SDL's message boxes set it).
windowNamed() {
  xwininfo -root -children 2>/dev/null | awk -v name="\"$1\":" 'index($0, " " name " ") { print $1; exit }' | grep .
}

# Waits up to $2 seconds for a window named $1; echoes its id.
waitWindow() {
  local id
  for _ in $(seq $(($2 * 10))); do
    id=$(windowNamed "$1")
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds until no window is named $1.
waitGone() {
  for _ in $(seq $(($2 * 10))); do
    windowNamed "$1" >/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds for process $1 to end; sets exitStatus.
waitExit() {
  exitStatus=
  for _ in $(seq $(($2 * 10))); do
    if ! kill -0 "$1" 2>/dev/null; then
      wait "$1"
      exitStatus=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

shot() { import -window root "png:$1"; }

# "R G B" of one pixel of a screenshot.
pixel() {
  convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | sed -n 2p |
    sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/'
}

# Share (0 to 1) of bright pixels (grey level above 50 %) in a rectangle W H X Y.
brightShare() {
  convert "$1" -crop "${2}x${3}+${4}+${5}" +repage -colorspace gray -threshold 50% -format "%[fx:mean]" info:
}

# Holds a key long enough for a 20-frames-per-second snapshot to see it down.
pressKey() {
  xdotool keydown "$1" 2>/dev/null
  sleep 0.3
  xdotool keyup "$1" 2>/dev/null
}

# a > b for decimal numbers.
greater() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# A copy of the built data folder in $scratch/$1 to damage; echoes its path.
copyRun() {
  rm -rf "${scratch:?}/$1"
  mkdir -p "$scratch/$1"
  cp -r "$run/datlib" "$scratch/$1/"
  echo "$scratch/$1"
}

# Plays the game briefly in folder $1, its standard error into $2: the
# software rasterizer notice (if shown) dismissed, Return on the title, a
# moment of play, Escape. Sets exitStatus (empty when it did not end; the
# game is then killed).
playBriefly() {
  local box win
  (cd "$1" && exec "$game" 2>"$2") &
  pid=$!
  box=$(waitWindow D3D 30) && xdotool key --window "$box" Return 2>/dev/null
  win=$(waitWindow Kestrelmoor 20) && xdotool windowfocus --sync "$win" 2>/dev/null
  sleep 1
  pressKey Return
  sleep 1
  pressKey Escape
  if waitExit "$pid" 30; then
    pid=
  else
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
    exitStatus=
  fi
}

# 0 when the build in $build was made with the sanitizers.
sanitizerBuild() { grep -q '^KM_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; }
