# The fault matrix: every file under datlib is damaged in turn, in a scratch
# copy of the data folder, in each of these ways: missing, empty, cut in
# half, its first 16 bytes inverted, a folder in its place, a named pipe in
# its place, and for the sound library also cut inside its loadable
# segments. For each the headless runner plays a short game with the sound
# library bound (firing, a bomb, a present). Every run must end with status
# 0, name the damaged file on standard error, and leave every game table as
# the clean run leaves it: a damaged file only empties its own slot. A
# damaged level leaves the world empty, so those runs are held to the run
# without any level instead.
# Usage: bash fault_matrix.sh <build-dir> [jobs]
set -u
build=$(cd "$1" && pwd)
jobs=${2:-2}
tool="$build/tools/headless/kestrelmoor-headless"
data="$build/run"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ALSOFT_DRIVERS=null

[ -x "$tool" ] && [ -d "$data/datlib" ] || { echo "FAIL no runner or data folder in $build"; exit 1; }
[ -f "$data/datlib/voxlet.so" ] || { echo "FAIL no sound library in $data/datlib"; exit 1; }
level=map/kmr_vob_map0.x
keys="3:RETURN,10-40:CONTROL,15-90:W,30-50:LEFT,41:SHIFT,45-47:CONTROL,55:SHIFT,60-62:CONTROL,70:SPACE"

# One run in the data folder $1: standard error to $2, the tables' digests to $3; prints the status.
play() {
  timeout 60 "$tool" --data "$1" --sound --frames 120 --seed 5 --keys "$keys" --tables 2>"$2" |
    sed -n 's/^  \([A-Za-z]*\) *\([0-9a-f]\{16\}\)$/\1 \2/p' >"$3"
  echo "${PIPESTATUS[0]}"
}

# The damages: name, then how to make it from the good file $1 into $2.
damage() {
  local how=$1 good=$2 target=$3
  rm -rf "$target"
  case "$how" in
    missing) ;;
    empty) : >"$target" ;;
    half) head -c $(($(stat -c %s "$good") / 2)) "$good" >"$target" ;;
    inverted) python3 -c '
import sys
b = bytearray(open(sys.argv[1], "rb").read())
for i in range(min(16, len(b))): b[i] ^= 0xFF
open(sys.argv[2], "wb").write(b)' "$good" "$target" ;;
    folder) mkdir "$target" ;;
    pipe) mkfifo "$target" ;;
    segments) python3 -c '
import struct, sys
b = open(sys.argv[1], "rb").read()
phoff, = struct.unpack_from("<Q", b, 32); phentsize, phnum = struct.unpack_from("<HH", b, 54)
cut = 0
for i in range(phnum):
    kind, _, offset, _, _, filesz = struct.unpack_from("<IIQQQQ", b, phoff + i * phentsize)
    if kind == 1 and filesz: cut = offset + filesz // 2
open(sys.argv[2], "wb").write(b[:cut])' "$good" "$target" ;;
  esac
}

# Clean runs: with everything, and with no level at all.
mkdir -p "$scratch/clean" "$scratch/nolevel"
cp -r "$data/datlib" "$scratch/clean/"
cp -r "$data/datlib" "$scratch/nolevel/"
rm "$scratch/nolevel/datlib/$level"
status=$(play "$scratch/clean" "$scratch/clean.err" "$scratch/clean.tables")
fails=0
if [ "$status" != 0 ] || [ -s "$scratch/clean.err" ] || [ "$(wc -l <"$scratch/clean.tables")" -lt 5 ]; then
  echo "FAIL the clean run: status $status, standard error:"; sed 's/^/  /' "$scratch/clean.err"; exit 1
fi
grep -q "^sound VOXLET" <("$tool" --data "$scratch/clean" --sound --frames 1) ||
  { echo "FAIL the clean run does not bind the sound library"; exit 1; }
status=$(play "$scratch/nolevel" "$scratch/nolevel.err" "$scratch/nolevel.tables")
[ "$status" = 0 ] || { echo "FAIL the run without a level: status $status"; exit 1; }

# The cases, one line each: file, damage.
(cd "$data/datlib" && find . -type f | sed 's|^\./||' | sort) >"$scratch/files"
while read -r file; do
  for how in missing empty half inverted folder pipe; do echo "$file $how"; done
  [ "$file" = voxlet.so ] && echo "$file segments"
done <"$scratch/files" >"$scratch/cases"

# A worker plays its share of the cases in its own copy of the data folder,
# putting each damaged file back before the next.
worker() {
  local n=$1 dir=$scratch/worker$1 i=0 file how
  mkdir -p "$dir"
  cp -r "$data/datlib" "$dir/"
  while read -r file how; do
    i=$((i + 1))
    [ $((i % jobs)) = "$n" ] || continue
    local target=$dir/datlib/$file out=$scratch/case.$n.$i
    damage "$how" "$data/datlib/$file" "$target"
    local status
    status=$(play "$dir" "$out.err" "$out.tables")
    rm -rf "$target"
    cp "$data/datlib/$file" "$target"
    local reference=$scratch/clean.tables
    [ "$file" = "$level" ] && reference=$scratch/nolevel.tables
    local problems=""
    [ "$status" = 0 ] || problems="$problems; status $status"
    grep -qF "./datlib/$file" "$out.err" || problems="$problems; standard error does not name it"
    local differ
    differ=$(diff "$reference" "$out.tables" | sed -n 's/^[<>] \([A-Za-z]*\) .*/\1/p' | sort -u | tr '\n' ' ')
    [ -z "$differ" ] || problems="$problems; tables differ: $differ"
    if [ -z "$problems" ]; then
      echo "ok   $file $how: $(head -1 "$out.err" | sed 's/^kestrelmoor-headless: //')"
    else
      echo "FAIL $file $how${problems}"
      sed 's/^/  stderr: /' "$out.err"
    fi
  done <"$scratch/cases"
}

for n in $(seq 0 $((jobs - 1))); do worker "$n" >"$scratch/worker$n.log" &
done
wait
cat "$scratch"/worker*.log | sort -k2
total=$(wc -l <"$scratch/cases")
failed=$(cat "$scratch"/worker*.log | grep -c '^FAIL')
echo "$((total - failed)) of $total damaged-file runs passed"
[ "$failed" = 0 ]
