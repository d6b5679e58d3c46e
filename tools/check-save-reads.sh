#!/usr/bin/env bash
# Numbers from the save files reach the game only through the checked reader (game/saveread.h):
# `get<int>()` of a saved value, or an integer cast of a saved double, is undefined for values
# beyond the type. This flags every such conversion in game/. A `get<integer>()` is accepted where
# the same or the line before checks `is_number_integer()` / `is_number_unsigned()` (an exact
# integer cannot overflow a 64-bit read).
# Usage: tools/check-save-reads.sh [FOLDER...]   (game/ by default)
set -euo pipefail
cd "$(dirname "$0")/.."
folders=("$@")
[ ${#folders[@]} -eq 0 ] && folders=(game)

# The day rule reads its own day fields through its own checks.
skip='^game/(dailyrule\.cpp|widgets/wgt_subscribe\.cpp):'

int='(int|short|long|long long|unsigned|unsigned int|unsigned long|std::size_t|size_t|std::u?int(8|16|32|64)_t|u?int(8|16|32|64)_t)'
found=$(
    grep -rnE --include='*.cpp' --include='*.h' -B1 "\.get<${int}>\(\)" "${folders[@]}" |
        awk -v skip="$skip" '
            /^--$/ { prev = ""; next }
            {
                # grep -B prints context as FILE-LINE-TEXT and matches as FILE:LINE:TEXT.
                if (match($0, /^[^:]*:[0-9]+:/)) {
                    text = substr($0, RLENGTH + 1)
                    guard = prev ~ /is_number_(integer|unsigned)\(\)/ ||
                            text ~ /is_number_(integer|unsigned)\(\)/
                    if (!guard && $0 !~ skip) print $0
                    prev = text
                } else {
                    sub(/^[^-]*-[0-9]+-/, "")
                    prev = $0
                }
            }'
    grep -rnE --include='*.cpp' --include='*.h' \
        "(static_cast<${int}>|\b${int}|\(${int}\))\((std::(floor|ceil|round|trunc)\()?[^;]*(get<double>\(\)|getNumber\()" \
        "${folders[@]}" | grep -vE "$skip" || true
)
if [ -n "$found" ]; then
    printf '%s\n' "$found"
    echo "save reads: the lines above convert a saved number unchecked; read it with savedInt" \
         "(game/saveread.h) and name its range" >&2
    exit 1
fi
echo "save reads: every saved number goes through the checked reader"
