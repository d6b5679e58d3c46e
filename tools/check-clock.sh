#!/usr/bin/env bash
# Finds the computer's clock read in game/: every game time comes from the engine's device clock
# (`eng::Engine::current().clock()`), which --clock sets and tests move by hand. A read of the
# computer's clock (std::time, the chrono clocks, gettimeofday, clock_gettime) is allowed only
# where tools/clock-allow.txt lists its file and line text with the reason, as
# "path | line text | reason"; a listed line that is gone fails too, so the list stays true.
# Usage: tools/check-clock.sh
set -euo pipefail
cd "$(dirname "$0")/.."

python3 - tools/clock-allow.txt <<'PY'
import os, re, sys

allow_file = sys.argv[1]
read = re.compile(r"\bstd::time\s*\(|(?<![\w.>:])time\s*\(\s*(nullptr|NULL|0)\s*\)|"
                  r"\b(system_clock|steady_clock|high_resolution_clock|utc_clock|file_clock)\b|"
                  r"\b(gettimeofday|clock_gettime|timespec_get|SDL_GetTicks\w*)\s*\(")
allowed = {}
for row in open(allow_file, encoding="utf-8"):
    if not row.strip() or row.lstrip().startswith("#"):
        continue
    parts = [p.strip() for p in row.split("|")]
    if len(parts) != 3 or not parts[2]:
        print(f"{allow_file}: \"{row.strip()}\" is not \"path | line text | reason\"")
        sys.exit(1)
    allowed[(parts[0], parts[1])] = False

failed = False
for root, _, files in os.walk("game"):
    for f in sorted(files):
        if not f.endswith((".cpp", ".h")):
            continue
        path = os.path.join(root, f)
        with open(path, encoding="utf-8", errors="replace") as src:
            for n, text in enumerate(src, 1):
                code = text.split("//", 1)[0]
                if not read.search(code):
                    continue
                key = (path, text.strip())
                if key in allowed:
                    allowed[key] = True
                    continue
                print(f"{path}:{n}: reads the computer's clock; game time comes from the "
                      "engine's clock")
                failed = True
for (path, line), seen in sorted(allowed.items()):
    if not seen:
        print(f"{allow_file}: \"{path} | {line}\" is listed but no longer in the code")
        failed = True
if failed:
    sys.exit(1)
print(f"check-clock: game/ reads the computer's clock only where {allow_file} says why")
PY
