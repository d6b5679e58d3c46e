#!/usr/bin/env bash
# The static checks: the engine's layers (tools/check-layers.sh), the save reads of game/
# (tools/check-save-reads.sh: no unchecked integer conversion of a saved number), then clang-tidy with the root
# .clang-tidy over every source in the build's compile_commands.json; with --changed only over
# the sources changed since the merge base with main, with --sources over every source outside
# tests/ (what CI runs: the test programs are half the sources and half the time). Fails on any
# finding.
# Usage: tools/lint.sh BUILD_DIR JOBS [--changed|--sources]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build} jobs=${2:-$(nproc)} mode=${3:-}

tools/check-layers.sh
tools/check-save-reads.sh

if [ ! -f "$build/compile_commands.json" ]; then
    echo "lint: no $build/compile_commands.json; configure the build first" >&2
    exit 1
fi
files=()
if [ "$mode" = --changed ]; then
    base=$(git merge-base HEAD main)
    # Changed and new sources that the build compiles; headers are checked where they are included.
    mapfile -t files < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp'
                         git ls-files --others --exclude-standard -- '*.cpp')
    if [ ${#files[@]} -eq 0 ]; then
        echo "lint: no source changed since $(git rev-parse --short "$base")"
        exit 0
    fi
    # run-clang-tidy takes regular expressions; these are plain paths, anchored at the end.
    for i in "${!files[@]}"; do files[$i]="/$(printf '%s' "${files[$i]}" | sed 's/[.[\*^$()+?{|]/\\&/g')\$"; done
elif [ "$mode" = --sources ]; then
    # The top folders of the sources, anchored at the checkout (a regular expression).
    root=$(pwd | sed 's/[.[\*^$()+?{|]/\\&/g')
    files=("^$root/(app|bench|engine|game|tools)/")
elif [ -n "$mode" ]; then
    echo "lint: unknown option $mode" >&2
    exit 2
fi

# run-clang-tidy prints each command and clang-tidy's counts of suppressed warnings; keep only
# the findings.
set +e
run-clang-tidy -p "$build" -j "$jobs" -quiet "${files[@]}" 2>&1 |
    grep -v -e '^clang-tidy' -e '^[0-9]* warnings\? generated\.$' -e '^Suppressed [0-9]* warnings' \
        -e '^Use -header-filter='
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
    echo "lint: clang-tidy found the faults above" >&2
    exit 1
fi
echo "lint: no finding"
