# scripts/check-deps against small traced lists: a used package is covered
# when scripts/deps names it, when it comes with every Debian system, or when
# a named package depends on it; one that only a recommendation would bring
# (the X server's core fonts) is not.
# Usage: bash deps_check.sh <source-dir>
set -u
check=$1/scripts/check-deps
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
# name | used package | packages scripts/deps would name | expected exit status
cases=(
  "named by the list|xfonts-base|xvfb xfonts-base|0"
  "only recommended by a named package|xfonts-base|xvfb|1"
  "a dependency of a named package|libxfont2|xvfb|0"
  "a dependency of a dependency|libfontenc1|xvfb|0"
  "part of every system|coreutils|xvfb|0"
  "installed but unrelated to the list|xvfb|libsdl2-dev|1"
  "not installed at all|kestrelmoor-no-such-package|xvfb|1"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name used listed want <<<"$c"
  printf '# a traced list\n%s\t/some/file\n' "$used" >"$scratch/traced.txt"
  # shellcheck disable=SC2086
  out=$(bash "$check" "$scratch/traced.txt" $listed 2>&1)
  status=$?
  [ "$status" -ne 0 ] && status=1
  if [ "$status" = "$want" ] && { [ "$want" = 0 ] || grep -q "^  $used " <<<"$out"; }; then
    echo "ok   $name ($used with: $listed)"
  else
    echo "FAIL $name ($used with: $listed): exit $status, want $want"
    sed 's/^/  /' <<<"$out"
    failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ]
