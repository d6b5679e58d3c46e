#!/usr/bin/env bash
# The engine's folders form layers: an include may only point to a folder that does not, directly
# or through others, include the folder it comes from. Prints the folders from the ground up and
# fails (naming the includes of the loop) when two folders reach each other. The engine never
# includes the game.
set -euo pipefail
cd "$(dirname "$0")/.."

if grep -rn --include='*.h' --include='*.cpp' '^#include "game/' engine >&2; then
    echo "check-layers: the engine includes the game (above)" >&2
    exit 1
fi

edges=$(grep -rHo --include='*.h' --include='*.cpp' '^#include "engine/[^"]*"' engine |
    sed -E 's|^(.*)/[^/]*:#include "(.*)/[^/]*"$|\1 \2|' | awk '$1 != $2' | sort -u)
folders=$(find engine -type f \( -name '*.h' -o -name '*.cpp' \) -printf '%h\n' | sort -u)

# tsort lists a folder before the folders it includes; the ground comes last.
if ! order=$( { echo "$edges"; for f in $folders; do echo "$f $f"; done; } | tsort 2>/tmp/layers.$$); then
    echo "check-layers: the engine's folders include each other in a loop:" >&2
    loop=$(grep -v 'input contains a loop' /tmp/layers.$$ | sed 's/^tsort: //' | sort -u)
    rm -f /tmp/layers.$$
    for a in $loop; do
        for b in $loop; do
            [ "$a" = "$b" ] && continue
            grep -Hn "^#include \"$b/[^/]*\"" "$a"/*.h "$a"/*.cpp 2>/dev/null | sed 's/^/  /' >&2 || true
        done
    done
    exit 1
fi
rm -f /tmp/layers.$$
echo "engine layers, ground first:"
echo "$order" | tac | sed 's/^/  /'
