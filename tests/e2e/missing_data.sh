# The game goes on without any one weapon mesh: it shows the title, plays,
# and Escape ends it with status 0. In the sanitizer build the leak check at
# exit runs every time, so each case is played three times there.
# Usage: bash missing_data.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
[ -d "$run/datlib" ] || { echo "FAIL no data folder at $run/datlib"; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
  startX 91 || { echo "FAIL no X server"; exit 1; }
  export DISPLAY=":$displayNumber"
fi
rounds=1
sanitizerBuild && rounds=3

# name | file removed from datlib
cases="machine gun mesh|model/w_mg.x
bomb mesh|model/w_c4.x
bullet mesh|model/shot.x
present mesh|model/w_pre.x"

while IFS='|' read -r name file; do
  for round in $(seq "$rounds"); do
    dir=$(copyRun missing)
    rm "$dir/datlib/$file"
    playBriefly "$dir" "$scratch/stderr"
    [ "${exitStatus:-x}" = 0 ]
    check "without the $name the game plays and ends with status 0 (got ${exitStatus:-none}, round $round)" $?
    ! grep -Eq "Sanitizer|Tracer caught" "$scratch/stderr"
    check "without the $name the sanitizers report nothing at exit (round $round)" $?
    grep -E "Sanitizer|Tracer caught|DTLS" "$scratch/stderr" | head -3 | sed 's/^/  stderr: /'
  done
done <<<"$cases"
finish
