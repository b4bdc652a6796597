# The headless runner replays the real frame loop deterministically: the same
# seed and keys give the same digest of every table, different keys a
# different one; Escape ends the run after its frame; a bad script is refused.
# Usage: bash headless_replay.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
build=$(cd "$1" && pwd)
tool="$build/tools/headless/kestrelmoor-headless"
data="$build/run"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
[ -d "$data/datlib" ] || data="$scratch"  # without a data folder every slot stays empty
digest() { "$tool" --data "$data" "$@" | sed -n 's/^digest //p'; }

[ -x "$tool" ] || { echo "FAIL no runner at $tool"; exit 1; }

a=$(digest --frames 150 --seed 3 --keys "5:RETURN,40:F12")
b=$(digest --frames 150 --seed 3 --keys "5:RETURN,40:F12")
c=$(digest --frames 150 --seed 3 --keys "5:RETURN,40:F12,60:F12")
[ -n "$a" ] && [ "$a" = "$b" ]; check "same seed and keys, same digest" $?
[ "$a" != "$c" ]; check "a further key press changes the digest" $?

out=$("$tool" --data "$data" --frames 500 --keys "5:RETURN,20-30:ESCAPE")
echo "$out" | grep -q "^frames 21 screen 1 frameCounter 21 .*(stopped by Escape)"; check "Escape ends the run after its frame" $?
echo "$out" | grep -Eq "^runFrame us: median [0-9.]+ p95 [0-9.]+ max [0-9.]+"; check "frame times printed" $?

script="$scratch/keys.txt"
printf '# title, then play\n5:RETURN\n40:F12\n' >"$script"
d=$(digest --frames 150 --seed 3 --script "$script")
[ "$d" = "$a" ]; check "a script file plays like the same keys given inline" $?

"$tool" --frames 10 --keys "5:NOSUCHKEY" >/dev/null 2>&1
[ $? = 2 ]; check "an unknown key name is refused" $?

finish
