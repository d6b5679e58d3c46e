#!/usr/bin/env bash
# Lists the functions of game/ that nothing in the game calls: a function defined in a source of
# game/ whose name appears nowhere in game/ or app/ outside the lines that define or declare it
# (a call, a pointer taken to it, an override called through its base all name it). Tests do not
# count as callers. Names are compared, not symbols, so a function that shares its name with
# another that is called is not found; what is found has no caller for certain.
#
# Each function that stays uncalled is listed in tools/uncalled-allow.txt with its reason, as
# "Scope::name  reason"; the check fails on an uncalled function not listed there, and on a
# listed one that has a caller now (its entry is stale).
# Usage: tools/check-uncalled.sh
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v ctags >/dev/null; then
    echo "check-uncalled: ctags is missing (Debian package universal-ctags)" >&2
    exit 1
fi

tags=$(mktemp)
trap 'rm -f "$tags"' EXIT
# Definitions (f) and prototypes (p) with their scope and line, in game/ and app/ only.
ctags -x --_xformat='%K %N %s %F %n' --c++-kinds=fp --language-force=C++ --extras=-q \
    -R game app 2>/dev/null | grep -v '^[a-z]* __anon' >"$tags" || true

python3 - "$tags" tools/uncalled-allow.txt <<'PY'
import collections, os, re, sys

tags_file, allow_file = sys.argv[1], sys.argv[2]
defs = []                                  # (scope::name, name, file, line) of definitions
decl_lines = collections.defaultdict(set)  # name -> {(file, line)} of definitions and prototypes
for row in open(tags_file, encoding="utf-8", errors="replace"):
    parts = row.split()
    if len(parts) < 4:
        continue
    kind, name = parts[0], parts[1]
    # Without a scope ctags prints "-".
    scope, path, line = (parts[2], parts[3], parts[4]) if len(parts) >= 5 else ("-", parts[2], parts[3])
    if not line.isdigit() or not path.endswith((".cpp", ".h")):
        continue
    decl_lines[name].add((path, int(line)))
    if kind != "function" or not path.endswith(".cpp") or not path.startswith("game/"):
        continue
    short = scope.split("::")[-1] if scope != "-" else ""
    # Constructors, destructors, operators and the entry points are called by the language.
    if name.startswith(("operator", "~")) or name == short or name in ("main", "ql_main"):
        continue
    full = (scope + "::" if scope != "-" else "") + name
    defs.append((full, name, path, int(line)))

words = collections.Counter()  # name -> uses outside the lines that define or declare it
wanted = {d[1] for d in defs}
word = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
for top in ("game", "app"):
    for root, _, files in os.walk(top):
        for f in files:
            if not f.endswith((".cpp", ".h")):
                continue
            path = os.path.join(root, f)
            with open(path, encoding="utf-8", errors="replace") as src:
                for n, text in enumerate(src, 1):
                    code = text.split("//", 1)[0]
                    for w in set(word.findall(code)) & wanted:
                        if (path, n) not in decl_lines[w]:
                            words[w] += 1

allowed = {}
if os.path.exists(allow_file):
    for row in open(allow_file, encoding="utf-8"):
        row = row.strip()
        if not row or row.startswith("#"):
            continue
        key, _, reason = row.partition(" ")
        allowed[key] = reason.strip()

uncalled = sorted({(full, path, line) for full, name, path, line in defs if words[name] == 0})
failed = False
names = set()
for full, path, line in uncalled:
    names.add(full)
    if full in allowed:
        continue
    print(f"{path}:{line}: {full} has no caller in game/ or app/")
    failed = True
for key in sorted(allowed):
    if key not in names:
        print(f"{allow_file}: {key} is listed as uncalled but has a caller now, or is gone")
        failed = True
if failed:
    print("check-uncalled: call the function where its caller is, remove it, or list it with "
          f"its reason in {allow_file}", file=sys.stderr)
    sys.exit(1)
print(f"check-uncalled: {len(defs)} functions, {len(uncalled)} uncalled and listed")
PY
