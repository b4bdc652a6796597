# cmake --install into a scratch prefix: the tree it lays out (listed), the
# desktop entry, metainfo and manual page valid, the icons the generator's
# and the same on every run; the launcher run from another folder, through a
# link and from a moved tree, reaches the title and ends cleanly, writing
# nothing into the installed tree; without data it says so and exits 1.
# Usage: bash install.sh <build-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
setUpGameRun "$1"
useDisplay
# The game's own folders go to scratch, never to the real home.
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
mkdir -p "$HOME"

prefix="$scratch/prefix/usr"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1
check "cmake --install to a scratch prefix" $?
(cd "$scratch/prefix" && find . -path ./usr/share/kestrelmoor/datlib/'*'/'*' -prune -o -print | sort | sed 's/^/  /')

app=org.kestrelmoor.Kestrelmoor
lib="$prefix/lib/kestrelmoor"
share="$prefix/share"
[ -x "$prefix/bin/kestrelmoor" ] && [ -x "$lib/kestrelmoor" ] && [ -f "$lib/voxlet.so" ]
check "the launcher in bin, the program and voxlet.so in lib/kestrelmoor" $?
[ "$(readlink "$share/kestrelmoor/datlib/voxlet.so")" = ../../../lib/kestrelmoor/voxlet.so ] &&
  [ -f "$share/kestrelmoor/datlib/voxlet.so" ]
check "datlib/voxlet.so is a relative link to the library" $?
[ "$(head -1 "$prefix/bin/kestrelmoor")" = "#!/bin/sh" ] && sh -n "$prefix/bin/kestrelmoor" &&
  grep -q '^program="$here/../lib/kestrelmoor/kestrelmoor"$' "$prefix/bin/kestrelmoor"
check "the launcher is a POSIX shell script with paths relative to its folder" $?

out=$(desktop-file-validate "$share/applications/$app.desktop" 2>&1)
[ $? = 0 ] && [ -z "$out" ]
check "desktop-file-validate passes the desktop entry ${out:+($out)}" $?
grep -qx 'StartupWMClass=template' "$share/applications/$app.desktop" &&
  grep -qx 'Categories=Game;ActionGame;' "$share/applications/$app.desktop"
check "the entry names the window's class and the game categories" $?
appstreamcli validate --no-net "$share/metainfo/$app.metainfo.xml" >"$scratch/appstream" 2>&1
check "appstreamcli validate --no-net passes the metainfo" $?
grep -q 'violence-realistic">intense' "$share/metainfo/$app.metainfo.xml" &&
  grep -q 'violence-bloodshed">intense' "$share/metainfo/$app.metainfo.xml"
check "the OARS rating names realistic violence and blood" $?
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man6/kestrelmoor.6.gz" 2>&1 >/dev/null)
[ -z "$warnings" ]
check "the manual page formats without warnings ${warnings:+($warnings)}" $?
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$share/man/man6/kestrelmoor.6.gz" 2>/dev/null)
missing=
for word in --help --version --fullscreen --window --play --fast --record --overwrite --digest --shot \
  F11 Alt+Enter PrintScreen Pause F12 F1 F2 Escape settings.ini XDG_PICTURES_DIR \
  KESTRELMOOR_DATA datlib window_width filter; do
  printf '%s' "$page" | grep -qF -- "$word" || missing="$missing $word"
done
[ -z "$missing" ]
check "the manual page names every option, key and file${missing:+ (missing:$missing)}" $?

sizes=ok
for size in 16 22 24 32 48 64 128 256; do
  icon="$share/icons/hicolor/${size}x${size}/apps/kestrelmoor.png"
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] || sizes="$sizes $size"
done
[ "$sizes" = ok ]
check "hicolor icons at 16 to 256 pixels ($sizes)" $?
"$build/tools/datagen/kestrelmoor-datagen" --icons "$scratch/icons1" &&
  "$build/tools/datagen/kestrelmoor-datagen" --icons "$scratch/icons2" &&
  diff -r "$scratch/icons1" "$scratch/icons2" >/dev/null &&
  diff -r "$scratch/icons1" "$share/icons/hicolor" >/dev/null
check "the generator draws the same icon bytes on every run, and those are installed" $?

# What the installed tree holds before the game runs, to see it untouched after.
(cd "$scratch/prefix" && find . -printf '%p %s %T@\n' | sort) >"$scratch/tree.before"

# The title's neon name: bright orange in the band it is drawn in.
titleShown() { grabWindow "$scratch/title.png" && greater "$(brightShare "$scratch/title.png" 600 80 100 150)" 0.05; }
# Runs the launcher $1 from folder $2 until the title shows, then Escape:
# it must end with status 0 and nothing on standard error.
playTitle() {
  game=$1
  startGameIn "$2" || return
  waitFor 30 "the title's name" titleShown
  check "run from ${2#"$scratch"/}, the launcher reaches the title" $?
  endGame 30
}

mkdir -p "$scratch/elsewhere"
playTitle "$prefix/bin/kestrelmoor" "$scratch/elsewhere"
[ -z "$(ls -A "$scratch/elsewhere")" ]
check "nothing written in the folder it was started from" $?
(cd "$scratch/prefix" && find . -printf '%p %s %T@\n' | sort) >"$scratch/tree.after"
cmp -s "$scratch/tree.before" "$scratch/tree.after"
check "nothing written in the installed tree" $?

mkdir -p "$scratch/links"
ln -s "$prefix/bin/kestrelmoor" "$scratch/links/km"
[ "$(cd / && "$scratch/links/km" --version)" = "kestrelmoor 0.5" ]
check "through a symbolic link the launcher finds the program" $?
mv "$scratch/prefix" "$scratch/moved"
[ "$(cd / && "$scratch/moved/usr/bin/kestrelmoor" --version)" = "kestrelmoor 0.5" ]
check "the tree works where it was moved" $?
mv "$scratch/moved" "$scratch/prefix"

message=$(cd / && KESTRELMOOR_DATA="$scratch/nowhere" "$prefix/bin/kestrelmoor" --version 2>&1)
status=$?
[ $status = 1 ] && [ "$message" = "kestrelmoor: no game data at $scratch/nowhere (KESTRELMOOR_DATA may name a datlib folder)" ]
check "without the data the launcher says so and exits 1 (got $status: $message)" $?
message=$(cd "$scratch/elsewhere" && "$prefix/bin/kestrelmoor" --play "my game.keys" --shot 3:pic.png 2>&1)
[ "$message" = "kestrelmoor: cannot read the key script $scratch/elsewhere/my game.keys: No such file or directory" ]
check "files the command line names are taken from where the launcher was started ($message)" $?
mkdir -p "$scratch/mine"
cp -r "$share/kestrelmoor/datlib" "$scratch/mine/"
for data in "$scratch/mine" "$scratch/mine/datlib"; do
  [ "$(cd / && KESTRELMOOR_DATA="$data" "$prefix/bin/kestrelmoor" --version)" = "kestrelmoor 0.5" ]
  check "KESTRELMOOR_DATA=${data#"$scratch"/} is taken" $?
done
playTitle "$prefix/bin/kestrelmoor" "$scratch/mine"
[ -z "$(ls -A "$scratch/mine" | grep -vx datlib)" ]
check "started in a folder that holds a datlib, it still plays the installed data and writes nothing there" $?
finish
