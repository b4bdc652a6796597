# Without a display the pixel and window tests skip, so a plain test run on a
# machine without one stays green; under KM_NO_SKIP=1, as the test command
# runs them, the same tests fail.
# Usage: bash no_display.sh <test_gl>
set -u
binary=$1
failures=0
# name | KM_NO_SKIP | exit status expected | how the window and pixel tests end
cases=(
  "plain run|unset|0|[  SKIPPED ]"
  "skips turned off|1|1|[  FAILED  ]"
  "skips left on explicitly|0|0|[  SKIPPED ]"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name value want mark <<<"$c"
  if [ "$value" = unset ]; then
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u KM_NO_SKIP "$binary" 2>&1)
  else
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY KM_NO_SKIP="$value" "$binary" 2>&1)
  fi
  status=$?
  [ "$status" -ne 0 ] && status=1
  ok=1
  [ "$status" = "$want" ] || ok=0
  for suite in GlDeviceTest SdlPlatformTest; do
    grep -qF "$mark $suite." <<<"$out" || ok=0
  done
  if [ "$ok" = 1 ]; then
    echo "ok   $name: exit $status, window and pixel tests $mark"
  else
    echo "FAIL $name: exit $status (want $want), window and pixel tests should be $mark"
    tail -20 <<<"$out" | sed 's/^/  /'
    failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ]
