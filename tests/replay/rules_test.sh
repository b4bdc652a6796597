# scripts/check-replay-rules on small source trees, one case each: what it
# refuses and what it lets pass.
# Usage: bash rules_test.sh <source-dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e/common.bash"
checker="$1/scripts/check-replay-rules"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# name | file | source text | expected status (1 refused, 0 passes)
cases=(
  "an unregistered table|effects/bullets.cpp|BulletTable bulletTable;|1"
  "an unregistered plain global|shell/frame.cpp|static int32_t counter = 0;|1"
  "a registered table|effects/bullets.cpp|BulletTable bulletTable;\nconst DigestedTable bulletTableDigested(\"bulletTable\", bulletTable, digestBulletTable);|0"
  "a table registered under another name|effects/bullets.cpp|BulletTable bulletTable;\nconst DigestedTable d(\"bullets\", otherTable, digestBulletTable);|1"
  "a marked global|render/frame.cpp|Vertex scratch[64];  // not digested: drawing scratch|0"
  "a mark without a reason|render/frame.cpp|Vertex scratch[64];  // not digested:|1"
  "constants and functions|actors/actor.cpp|constexpr float SPEED = 1.0f;\nint spawnActor(int kind) {\n  return kind;\n}|0"
  "two draws as arguments|actors/crowd.cpp|void f() { g(rnd(), rnd()); }|1"
  "two draws over several lines|tools/snapshot/main.cpp|void f() {\n  spawn(1.0f,\n        randomAngle(),\n        rnd(5));\n}|1"
  "two draws in one sum|effects/particles.cpp|void f() { int32_t a = rnd(3) - rnd(3); }|1"
  "one draw per statement|effects/particles.cpp|void f() {\n  int32_t a = rnd(3);\n  float b = randomAngle();\n  g(a, b);\n}|0"
  "a draw in either branch of a conditional|effects/thrown.cpp|void f(int h) { int32_t r = h ? rnd(80) : rnd(50); }|0"
  "draws in comments and strings|actors/crowd.cpp|// g(rnd(), rnd())\nconst char* const TEXT = \"rnd() rnd()\";|0"
  "the sine of a constant|actors/population.cpp|float f() { return std::sin(1.0471973f); }|1"
  "the cosine of named constants|effects/particles.cpp|float f() { return std::cos(HALF_TURN * 0.5f + static_cast<float>(TURNS)); }|1"
  "a power of constants|world/vector.cpp|double f() { return pow(2.0, 0.5); }|1"
  "the sine of a variable|actors/population.cpp|float f(float yaw) { return std::sin(yaw + BEARING); }|0"
  "the root of a constant|world/vector.cpp|float f() { return std::sqrt(2.0f); }|0"
)

for c in "${cases[@]}"; do
  IFS='|' read -r name file text expected <<<"$c"
  tree="$scratch/tree"
  rm -rf "$tree"
  mkdir -p "$tree/$(dirname "$file")" "$tree/base"
  printf '%b\n' "$text" >"$tree/$file"
  out=$(perl "$checker" "$tree" 2>&1)
  status=$?
  [ "$status" = "$expected" ]; check "$name ($( [ "$expected" = 1 ] && echo refused || echo passes))" $?
  if [ "$expected" = 1 ]; then
    echo "$out" | grep -q "^$file:[0-9]*: "; check "$name: the line is named" $?
  fi
done

# The tree itself keeps the rules.
perl "$checker" "$1" >/dev/null; check "this source tree keeps the rules" $?
finish
