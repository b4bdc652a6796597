# The Debian package from this build (cpack, as `cpack --preset release`
# makes it): its control fields, lintian with --fail-on error, apt-get's
# simulated install, and the package unpacked with dpkg-deb -x running from
# another folder, every shared object and font the running game has mapped
# belonging to a package in the closure of the package's dependencies.
# Usage: bash package.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
useDisplay
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
mkdir -p "$HOME"

(cd "$build" && cpack --config CPackConfig.cmake -B "$scratch/pkg") >"$scratch/cpack.log" 2>&1
check "cpack makes the package" $?
deb=$(ls "$scratch"/pkg/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "FAIL no package"; sed 's/^/  /' "$scratch/cpack.log" | tail -20; finish; exit 1; }
echo "  $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Package Version Architecture Section Depends | sed 's/^/  /'

[ "$(dpkg-deb -f "$deb" Section)" = games ]
check "section games" $?
depends=$(dpkg-deb -f "$deb" Depends)
missing=
for p in libgl1 libglx-mesa0 libgl1-mesa-dri libegl1 libudev1 fonts-ipafont-gothic libopenal1 libsdl2-2.0-0 libc6; do
  printf '%s' "$depends" | grep -qE "(^|, )$p( |,|$)" || missing="$missing $p"
done
[ -z "$missing" ]
check "Depends has what shlibdeps finds and what the game opens at run time${missing:+ (missing:$missing)}" $?
dpkg-deb -c "$deb" >"$scratch/contents"
for f in ./usr/bin/kestrelmoor ./usr/lib/kestrelmoor/kestrelmoor ./usr/lib/kestrelmoor/voxlet.so \
  ./usr/share/doc/kestrelmoor/copyright ./usr/share/doc/kestrelmoor/changelog.gz ./usr/share/man/man6/kestrelmoor.6.gz \
  ./usr/share/applications/org.kestrelmoor.Kestrelmoor.desktop; do
  grep -qF " $f" "$scratch/contents" || { echo "  missing $f"; false; } || break
done
check "the package holds the program, library, launcher, entry, manual, copyright and changelog" $?

lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian" 2>&1
check "lintian --fail-on error passes" $?
sed 's/^/  lintian: /' "$scratch/lintian"

apt-get install --simulate "$deb" >"$scratch/apt" 2>&1
status=$?
[ $status = 0 ] && grep -q '^Inst kestrelmoor' "$scratch/apt"
check "apt-get install --simulate resolves the package" $?
[ $status = 0 ] || tail -5 "$scratch/apt" | sed 's/^/  apt: /'

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
check "dpkg-deb -x unpacks it" $?
file "$root/usr/lib/kestrelmoor/kestrelmoor" "$root/usr/lib/kestrelmoor/voxlet.so" | grep -c "not stripped" |
  grep -qx 0
check "the program and the library are stripped" $?

# The closure of the dependencies, as apt sees it on this machine.
deps=$(printf '%s' "$depends" | tr ',' '\n' | sed -E 's/\(.*\)//; s/\|.*//; s/ //g' | grep .)
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
  --no-enhances $deps 2>/dev/null | grep -vE '^ |^<' | sed 's/:.*//' | sort -u)

mkdir -p "$scratch/elsewhere"
titleShown() { grabWindow "$scratch/title.png" && greater "$(brightShare "$scratch/title.png" 600 80 100 150)" 0.05; }
game="$root/usr/bin/kestrelmoor"
startGameIn "$scratch/elsewhere"
# The launcher execs the program: its pid is the game's. Its maps once the title is drawn.
waitFor 30 "the title's name" titleShown
check "the unpacked package's game reaches the title" $?
awk '$6 ~ /^\// { print $6 }' "/proc/$pid/maps" 2>/dev/null | sort -u >"$scratch/maps"
outside=0
checked=0
while read -r path; do
  case "$path" in
    "$root"/*) continue ;;
    *.so | *.so.* | *.ttf | *.otf | *.ttc | *.pcf | *.pcf.gz) ;;
    *) continue ;;
  esac
  checked=$((checked + 1))
  owner=$(dpkg -S "$path" 2>/dev/null | head -1 | sed 's/:.*//')
  # Merged /usr: dpkg may know the file by its /lib path.
  [ -z "$owner" ] && owner=$(dpkg -S "${path#/usr}" 2>/dev/null | head -1 | sed 's/:.*//')
  if [ -z "$owner" ] || ! printf '%s\n' "$closure" | grep -qx "$owner"; then
    echo "  mapped $path belongs to ${owner:-no package}, not in the closure"
    outside=$((outside + 1))
  fi
done <"$scratch/maps"
[ "$checked" -gt 10 ] && [ "$outside" = 0 ]
check "all $checked shared objects and fonts it maps belong to the dependencies' closure" $?
grep -E 'ipag|libGLX_mesa|_dri.so|libopenal' "$scratch/maps" | sed 's/^/  maps: /'
endGame 30
finish
