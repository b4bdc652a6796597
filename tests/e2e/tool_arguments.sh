# The game answers --help and --version and refuses an argument it does not take. Every
# tool and benchmark answers --help with its usage on standard output and
# status 0, and refuses an argument it cannot use before any work, with
# status 2 and one line naming the program, the argument and what would be
# right: numbers are parsed strictly, a data folder without datlib is named
# (the datlib folder itself with its parent suggested), an output that cannot
# be written is named, a level that does not load is refused; a benchmark
# without what it needs ends non-zero; long headless runs show their progress.
# Usage: bash tool_arguments.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
build=$(cd "$1" && pwd)
headless="$build/tools/headless/kestrelmoor-headless"
datagen="$build/tools/datagen/kestrelmoor-datagen"
snapshot="$build/tools/snapshot/kestrelmoor-snapshot"
game="$build/run/kestrelmoor"
bench="$build/bench/trace/bench_trace"
textpng="$build/tools/textpng/kestrelmoor-textpng"
benches="$build/bench"
run="$build/run"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for tool in "$game" "$headless" "$datagen" "$snapshot"; do
  [ -x "$tool" ] || { echo "FAIL no tool at $tool"; exit 1; }
done
mkdir "$scratch/empty" "$scratch/folder"
touch "$scratch/file"
printf 'xof 0303txt 0032\nMesh broken {\n 3;\n' >"$scratch/broken.x"

# expect NAME STATUS PATTERN LINES COMMAND...: the command ends with STATUS,
# its standard error matches the extended regular expression PATTERN (empty:
# standard error stays empty) and, unless LINES is -, standard output and
# standard error hold LINES lines together.
expect() {
  local name=$1 want=$2 pattern=$3 lines=$4 got ok=0
  shift 4
  timeout 60 "$@" >"$scratch/out" 2>"$scratch/err"
  got=$?
  [ "$got" = "$want" ] || ok=1
  if [ -z "$pattern" ]; then
    [ -s "$scratch/err" ] && ok=1
  else
    grep -Eq -- "$pattern" "$scratch/err" || ok=1
  fi
  [ "$lines" = - ] || [ "$(cat "$scratch/out" "$scratch/err" | wc -l)" = "$lines" ] || ok=1
  check "$name (status $got)" $ok
  [ "$ok" = 0 ] || sed 's/^/  stderr: /' "$scratch/err" | head -5
}

# The game answers without opening a window, so no display is needed.
expect "game: --help prints the usage and ends with 0" 0 "" - env -u DISPLAY "$game" --help
grep -q "^usage: kestrelmoor" "$scratch/out"
check "game: and the usage is on standard output" $?
missing=
for option in --fullscreen --window --play --fast --record --overwrite --digest --shot --help --version; do
  grep -q -- "^  $option" "$scratch/out" || missing="$missing $option"
done
[ -z "$missing" ]
check "game: and the help describes every option (missing:${missing:- none})" $?
expect "game: --version prints the version and ends with 0" 0 "" 1 env -u DISPLAY "$game" --version
grep -Eq "^kestrelmoor [0-9]+\.[0-9]+" "$scratch/out"
check "game: and the version is on standard output" $?
expect "game: an unknown argument is refused with the usage" 2 "unknown argument \"--full\"" 4 \
  env -u DISPLAY "$game" --full
grep -q "^usage: kestrelmoor" "$scratch/err"
check "game: and the usage is on standard error" $?
expect "game: a window size out of range is refused with the usage" 2 "--window takes WIDTHxHEIGHT, from 160x120 to 16384x16384, not \"10x10\"" 4 \
  env -u DISPLAY "$game" --window 10x10
expect "game: an argument after --version is refused" 2 "unknown argument \"extra\"" 4 \
  env -u DISPLAY "$game" --version extra

# What --play and --record name is refused before any window opens (no
# display is needed to see it), in one line naming the file.
printf 'seed=3\n5:RETURN\n10-20:W 30:NOSUCHKEY\n' >"$scratch/bad.keys"
expect "game: a missing key script is refused" 2 "^kestrelmoor: cannot read the key script $scratch/none.keys: " 1 \
  env -u DISPLAY "$game" --play "$scratch/none.keys"
expect "game: a key script that is a folder is refused" 2 "the key script $scratch/folder is a folder" 1 \
  env -u DISPLAY "$game" --play "$scratch/folder"
expect "game: a malformed key script is refused with its line" 2 "^kestrelmoor: $scratch/bad.keys:3: bad key item \"30:NOSUCHKEY\"$" 1 \
  env -u DISPLAY "$game" --play "$scratch/bad.keys"
expect "game: --play with --record is refused with the usage" 2 "do not go together" 4 \
  env -u DISPLAY "$game" --play "$scratch/bad.keys" --record "$scratch/new.keys"
expect "game: a recording does not replace a file" 2 "the recording $scratch/file exists already: give --overwrite" 1 \
  env -u DISPLAY "$game" --record "$scratch/file"

data="$run"
[ -d "$run/datlib" ] || data="$scratch/empty"

expect "headless: a negative frame count is refused" 2 "--frames takes a whole number" - \
  "$headless" --data "$data" --frames -5
expect "headless: a frame count that is not a number is refused" 2 "--frames takes a whole number.*\"abc\"" - \
  "$headless" --data "$data" --frames abc
expect "headless: a frame count past 32 bits is refused" 2 "--frames takes a whole number" - \
  "$headless" --data "$data" --frames 4294967296
expect "headless: a frame count with a tail is refused" 2 "--frames takes a whole number" - \
  "$headless" --data "$data" --frames 12x
expect "headless: a seed that is not a number is refused" 2 "--seed takes a whole number.*\"xyz\"" - \
  "$headless" --data "$data" --seed xyz
expect "headless: a hexadecimal seed is taken" 0 "" - \
  "$headless" --data "$data" --frames 3 --seed 0x1F
expect "headless: a digest period that is not a number is refused" 2 "--digest-every takes a whole number" - \
  "$headless" --data "$data" --digest-every -1
expect "headless: an unknown argument is refused" 2 "unknown argument \"--bogus\"" - \
  "$headless" --bogus 1
expect "headless: a key script that is a folder is refused" 2 "is a folder" - \
  "$headless" --data "$data" --script "$scratch/folder"
expect "headless: a data folder without datlib is named" 0 "no datlib folder in $scratch/empty" - \
  "$headless" --data "$scratch/empty" --frames 3
mkdir -p "$scratch/run/datlib"
if [ -d "$run/datlib" ]; then
  expect "headless: a run on the built data folder writes nothing to standard error" 0 "" - \
    "$headless" --data "$run" --frames 30 --keys 5:RETURN
fi

# A long run, stopped after a few seconds, has shown how far it got.
timeout 7 "$headless" --data "$data" --frames 4000000000 --keys 5:RETURN >/dev/null 2>"$scratch/progress"
grep -Eq "frame [0-9]+ of 4000000000 \([0-9.]+%\), about [0-9]+ s left" "$scratch/progress"
check "headless: a long run shows its progress on standard error" $?
if command -v script >/dev/null; then
  timeout 7 script -qfc "'$headless' --data '$data' --frames 4000000000 --keys 5:RETURN >/dev/null" /dev/null \
    >"$scratch/bar" 2>&1
  grep -q $'\r\[#*\.*\] ' "$scratch/bar"
  check "headless: on a terminal the progress is one bar redrawn in place" $?
fi

expect "snapshot: a missing output folder is named" 2 "no output folder $scratch/nothere" 1 \
  "$snapshot" "$data" "$scratch/nothere"
expect "snapshot: a file in the output folder's place is named" 2 "the output $scratch/file is not a folder" 1 \
  "$snapshot" "$data" "$scratch/file"

expect "datagen: --check on a folder without datlib says so in one line" 2 "$scratch/empty: it holds no datlib folder" 1 \
  "$datagen" --check "$scratch/empty"
expect "datagen: --out onto a file says so in one line" 1 "cannot make the folder $scratch/file/datlib" 1 \
  "$datagen" --out "$scratch/file"
expect "datagen: --map-png into a folder that is not there is refused" 1 "no folder $scratch/new/sub" 1 \
  "$datagen" --map-png "$scratch/new/sub/map.png"
[ ! -e "$scratch/new" ]
check "datagen: and no folder was made for it" $?
expect "datagen: --map-png into an existing folder writes the map" 0 "" 0 "$datagen" --map-png "$scratch/map.png"

# Every tool: --help prints the usage on standard output and ends with 0.
# tool | path
tools="kestrelmoor-headless|$headless
kestrelmoor-datagen|$datagen
kestrelmoor-snapshot|$snapshot
kestrelmoor-textpng|$textpng
bench_draw|$benches/draw/bench_draw
bench_motion|$benches/motion/bench_motion
bench_startup|$benches/startup/bench_startup
bench_trace|$benches/trace/bench_trace"
while IFS='|' read -r name tool; do
  [ -x "$tool" ] || { echo "skip $name: not part of this build"; continue; }
  expect "$name: --help prints the usage and ends with 0" 0 "" - env -u DISPLAY "$tool" --help
  grep -q "^usage: $name" "$scratch/out"
  check "$name: and the usage is on standard output" $?
done <<<"$tools"

# Arguments a tool cannot use: refused before any work with status 2 and one
# line naming the program and the argument.
# program | what is refused | standard error (extended regular expression) | the command's arguments
refusals="kestrelmoor-headless|no --data|^kestrelmoor-headless: --data DIR is needed: the folder that holds datlib|--frames 3
kestrelmoor-headless|the datlib folder as --data|^kestrelmoor-headless: --data $scratch/run/datlib is the data folder itself: give the folder that holds it, --data $scratch/run\$|--data $scratch/run/datlib --frames 3
kestrelmoor-headless|--expect naming no file, before the run|^kestrelmoor-headless: --expect $scratch/none.digests: No such file or directory|--data $data --frames 4000000000 --expect $scratch/none.digests
kestrelmoor-headless|--write into a folder that is not there|^kestrelmoor-headless: --write $scratch/nothere/x.digests: no folder|--data $data --frames 3 --write $scratch/nothere/x.digests
kestrelmoor-headless|an unknown key name, with the names there are|^kestrelmoor-headless: --keys: bad key item \"10:NOSUCHKEY\": items are FRAME:KEY .*keys are RETURN \(ENTER\), ESCAPE|--data $data --keys 10:NOSUCHKEY
kestrelmoor-datagen|no arguments|^kestrelmoor-datagen: nothing to do: it takes --out DIR, --check DIR, --map-png FILE or --icons DIR|
kestrelmoor-datagen|an unknown argument|^kestrelmoor-datagen: unknown argument \"--bogus\"|--bogus
kestrelmoor-datagen|--check without a folder|^kestrelmoor-datagen: --check needs a folder|--check
kestrelmoor-datagen|a second mode|^kestrelmoor-datagen: one mode at a time: unexpected \"--out\"|--check $scratch/run --out x
kestrelmoor-datagen|the datlib folder itself to --check|^kestrelmoor-datagen: --check $scratch/run/datlib: that is the data folder itself; check the folder that holds it: --check $scratch/run\$|--check $scratch/run/datlib
kestrelmoor-snapshot|no arguments|^kestrelmoor-snapshot: it takes RUN_DIR OUT_DIR|
kestrelmoor-snapshot|a third argument|^kestrelmoor-snapshot: unexpected argument \"extra\"|$data $scratch extra
kestrelmoor-snapshot|an option|^kestrelmoor-snapshot: unknown argument \"--views\"|--views $scratch
kestrelmoor-snapshot|a run folder without datlib|^kestrelmoor-snapshot: RUN_DIR $scratch/empty holds no datlib folder|$scratch/empty $scratch/folder
kestrelmoor-textpng|no arguments|^kestrelmoor-textpng: it takes OUT.png \[TEXT\] \[SCALE\]|
kestrelmoor-textpng|a scale out of range|^kestrelmoor-textpng: SCALE is a whole number from 1 to 16, not \"40\"|$scratch/t.png hi 40
kestrelmoor-textpng|a scale with a tail|^kestrelmoor-textpng: SCALE is a whole number from 1 to 16, not \"3x\"|$scratch/t.png hi 3x
kestrelmoor-textpng|an output that is not a .png|^kestrelmoor-textpng: \"$scratch/t.txt\" is not a .png file name|$scratch/t.txt
kestrelmoor-textpng|an output folder that is not there|^kestrelmoor-textpng: no folder $scratch/nothere for|$scratch/nothere/t.png
kestrelmoor-textpng|an option|^kestrelmoor-textpng: unknown argument \"-v\"|-v
bench_draw|an unknown flag|^bench_draw: unknown argument \"--bogus\": it takes only Google Benchmark's --benchmark_\* flags|--bogus
bench_draw|a benchmark flag it does not know|^bench_draw: unknown argument \"--benchmark_bogus=1\"|--benchmark_bogus=1
bench_motion|an unknown flag after the level|^bench_motion: unknown argument \"--bogus\": it takes a level file \(LEVEL.x\) and --actors N|$run/datlib/map/kmr_vob_map0.x --bogus
bench_motion|a level that does not load|^bench_motion: $scratch/broken.x does not load as a level|$scratch/broken.x
bench_startup|an unknown flag|^bench_startup: unknown argument \"--bogus\"|--bogus
bench_motion|a crowd size out of range|^bench_motion: --actors takes a whole number from 100 to 500, not \"9\"|--actors 9
bench_trace|an unknown flag|^bench_trace: unknown argument \"--bogus\"|--bogus"
while IFS='|' read -r name what pattern args; do
  tool=$(while IFS='|' read -r n t; do [ "$n" = "$name" ] && echo "$t"; done <<<"$tools")
  [ -x "$tool" ] || continue
  # shellcheck disable=SC2086 # the arguments are split on blanks on purpose
  expect "$name: $what is refused" 2 "$pattern" 1 "$tool" $args
done <<<"$refusals"
[ ! -e "$scratch/t.png" ]
check "kestrelmoor-textpng: and nothing was written" $?

# Benchmarks without what they need end non-zero instead of measuring nothing.
for name in draw startup; do
  tool="$benches/$name/bench_$name"
  [ -x "$tool" ] || continue
  expect "bench_$name: without a display it ends with status 1" 1 "^bench_$name: needs a display \(DISPLAY\); nothing measured" 1 \
    env -u DISPLAY -u WAYLAND_DISPLAY "$tool"
  expect "bench_$name: with a display that is not there it ends with status 1" 1 "bench_$name: .*nothing measured" - \
    env DISPLAY=:9999 "$tool"
done
if [ -x "$benches/draw/bench_draw" ] && [ -n "${DISPLAY:-}" ]; then
  "$benches/draw/bench_draw" --benchmark_filter=floorFrame --benchmark_repetitions=1 --benchmark_min_time=0.01 \
    >"$scratch/draw.txt" 2>/dev/null
  status=$?
  [ "$status" = 0 ] && grep -q floorFrame "$scratch/draw.txt" && ! grep -q $'\e\\[' "$scratch/draw.txt"
  check "bench_draw: its figures written into a file hold no colour codes (status $status)" $?
fi

# The snapshot tool keeps the pictures it wrote before when the level does not load.
if [ -x "$snapshot" ] && [ -n "${DISPLAY:-}" ] && [ -d "$run/datlib" ]; then
  mkdir -p "$scratch/damaged-run" && cp -r "$run/datlib" "$scratch/damaged-run/"
  cp "$scratch/broken.x" "$scratch/damaged-run/datlib/map/kmr_vob_map0.x"
  mkdir -p "$scratch/pictures"
  echo "earlier picture" >"$scratch/pictures/title.png"
  # Ending this early leaves a buffer of the system's D-Bus library behind, which
  # the sanitizer build's leak check suppresses only when it can see the whole
  # stack: that library keeps no frame pointers, so unwind it the slow way.
  expect "snapshot: a level that does not load is named and ends with status 1" 1 \
    "^kestrelmoor-snapshot: cannot use the level ./datlib/map/kmr_vob_map0.x in $scratch/damaged-run: cut short.*; no picture written" - \
    env ASAN_OPTIONS="${ASAN_OPTIONS:-}:fast_unwind_on_malloc=0" "$snapshot" "$scratch/damaged-run" "$scratch/pictures"
  [ "$(cat "$scratch/pictures/title.png")" = "earlier picture" ] && [ "$(ls "$scratch/pictures")" = title.png ]
  check "snapshot: and the earlier pictures are left as they were" $?
fi

if [ -x "$bench" ]; then
  expect "bench_trace: a level file that does not exist is refused" 2 "$scratch/nothere.x does not exist" 1 \
    "$bench" "$scratch/nothere.x"
  expect "bench_trace: a damaged level file is refused" 2 "$scratch/broken.x does not load as a level" 1 \
    "$bench" "$scratch/broken.x"
elif grep -q '^KM_BENCH:BOOL=OFF' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "bench_trace is not part of this build (benchmarks off)"
elif [ -n "${KM_NO_SKIP:-}" ] && [ "${KM_NO_SKIP}" != 0 ]; then
  check "bench_trace was built (KM_NO_SKIP is set)" 1
else
  echo "skip bench_trace: not built (no Embree)"
fi
finish
