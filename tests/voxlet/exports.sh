# The shared object's dynamic symbol table defines the six exports and nothing else.
# Usage: bash exports.sh <path of voxlet.so>
set -u
[ -f "$1" ] || { echo "FAIL no library at $1"; exit 1; }
got=$(nm -D --defined-only "$1" | awk '{ print $NF }' | sort | tr '\n' ' ')
want="DSend DSinit DSload DSplay DSrelease DSver "
echo "defined: $got"
[ "$got" = "$want" ] || { echo "FAIL expected exactly: $want"; exit 1; }
echo "ok   exactly the six exports"
