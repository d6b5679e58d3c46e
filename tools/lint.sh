#!/usr/bin/env bash
# The static checks: the engine's layers (tools/check-layers.sh), the save reads of game/
# (tools/check-save-reads.sh: no unchecked integer conversion of a saved number), the clock of
# game/ (tools/check-clock.sh: game time only from the engine's clock), the functions of game/
# that nothing calls (tools/check-uncalled.sh: each that stays is listed with its reason), then
# clang-tidy with the root .clang-tidy over every source of the build; with --changed only over
# the sources changed since the merge base with main, with --sources over every source outside
# tests/ (what CI runs: the test programs are half the sources and half the time). Fails on any
# finding.
#
# clang-tidy sees each source on its own, as the build would compile it without batching: the
# compile commands come from a configure-only tree beside the build (BUILD-lint, unity build off),
# so a finding names the real file and line. A source that passed is remembered under a key of
# its preprocessed text with comments (the NOLINT marks), its compile command, .clang-tidy and
# clang-tidy's version (paths inside the checkout taken relative to it, so another clone hits), in
# QL_TIDY_CACHE (default ~/.cache/quellorn-tidy); while none of these change, it is not checked
# again. QL_TIDY_CACHE=off checks everything.
# Usage: tools/lint.sh BUILD_DIR JOBS [--changed|--sources]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build} jobs=${2:-$(nproc)} mode=${3:-}

tools/check-layers.sh
tools/check-save-reads.sh
tools/check-clock.sh
tools/check-uncalled.sh

if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "lint: no $build/CMakeCache.txt; configure the build first" >&2
    exit 1
fi
lintdb="$build-lint"
# The same options as the build, one compile command per source.
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")
btype=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
mkdir -p "$lintdb"
cmake -S . -B "$lintdb" -G "${generator:-Ninja}" -DCMAKE_BUILD_TYPE="${btype:-RelWithDebInfo}" \
    -DQL_UNITY=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$lintdb/configure.log" 2>&1 ||
    { cat "$lintdb/configure.log" >&2; echo "lint: cannot configure $lintdb" >&2; exit 1; }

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
elif [ "$mode" = --sources ]; then
    files=(app/ bench/ engine/ game/ tools/)
elif [ -n "$mode" ]; then
    echo "lint: unknown option $mode" >&2
    exit 2
fi

cache=${QL_TIDY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quellorn-tidy}
status=0
python3 - "$lintdb/compile_commands.json" "$jobs" "$cache" "${files[@]}" <<'PY' || status=1
import concurrent.futures, hashlib, json, os, shlex, subprocess, sys

db, jobs, cache = sys.argv[1], int(sys.argv[2]), sys.argv[3]
wanted = sys.argv[4:]
root = os.getcwd()
entries = {}
for e in json.load(open(db)):
    path = os.path.realpath(os.path.join(e["directory"], e["file"]))
    rel = os.path.relpath(path, root)
    if rel.startswith(".."):
        continue
    # Sources only: nothing CMake generated (the unity batches of another tree, precompiled headers).
    if not rel.endswith(".cpp") or "CMakeFiles" in rel:
        continue
    if wanted and not any(rel == w or (w.endswith("/") and rel.startswith(w)) for w in wanted):
        continue
    entries[rel] = e

tidy_version = subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True).stdout
config = open(".clang-tidy", "rb").read()
use_cache = cache != "off"
if use_cache:
    os.makedirs(cache, exist_ok=True)

def command(e):
    return e["arguments"] if "arguments" in e else shlex.split(e["command"])

def key(rel, e):
    args = command(e)
    # The compiler's own command, made to print the preprocessed source with its comments.
    pre, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        if a in ("-c",) or a.startswith("-MD") or a in ("-MF", "-MT", "-MQ"):
            if a in ("-MF", "-MT", "-MQ"):
                skip = True
            continue
        pre.append(a)
    if pre and os.path.basename(pre[0]) == "ccache":
        pre = pre[1:]
    out = subprocess.run(pre + ["-E", "-C"], cwd=e["directory"], capture_output=True)
    if out.returncode != 0:
        return None
    # Paths inside the checkout count relative to it, so another clone of the same tree (CI on
    # this machine) finds what this one checked.
    here = root.encode()
    h = hashlib.sha256()
    for part in (tidy_version.encode(), config, " ".join(args).encode(), out.stdout):
        h.update(hashlib.sha256(part.replace(here, b"@")).digest())
    return h.hexdigest()

def check(rel):
    e = entries[rel]
    k = key(rel, e) if use_cache else None
    mark = os.path.join(cache, k[:2], k) if k else None
    if mark and os.path.exists(mark):
        return rel, True, "", True
    r = subprocess.run(["clang-tidy", "-p", os.path.dirname(db), "--quiet",
                        os.path.join(e["directory"], e["file"])],
                       capture_output=True, text=True)
    noise = ("warnings generated", "warning generated", "Suppressed ", "Use -header-filter=",
             "Use -system-headers")
    text = "\n".join(l for l in (r.stdout + r.stderr).splitlines()
                     if l.strip() and not any(n in l for n in noise))
    ok = r.returncode == 0 and "warning:" not in text and "error:" not in text
    if ok and mark:
        os.makedirs(os.path.dirname(mark), exist_ok=True)
        open(mark, "w").close()
    return rel, ok, text, False

failed = hits = 0
with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
    for rel, ok, text, hit in pool.map(check, sorted(entries)):
        hits += hit
        if not ok:
            failed += 1
            print(text or f"{rel}: clang-tidy failed", flush=True)
print(f"lint: {len(entries)} sources, {hits} unchanged since they passed", flush=True)
sys.exit(1 if failed else 0)
PY
if [ "$status" -ne 0 ]; then
    echo "lint: clang-tidy found the faults above" >&2
    exit 1
fi
echo "lint: no finding"
