#!/usr/bin/env python3
"""Splits a target's sources into unity batches whose files can share one translation unit.

Each file's file-local names (what it declares inside an anonymous namespace, at namespace scope
with `static`, and the macros it defines) are read from its text; two files that share such a
name never go into one batch, nor two where one's local name is defined at namespace scope by
the other or merely names it, nor a file after one that opens a namespace (`using namespace`) it
does not open itself, nor one that brings a name in with a using-declaration (`using win::f;`)
beside one that includes a header declaring that name which the first does not include. The files
keep their order, each going into the first batch with room
that it does not clash with.

Usage: unity_batches.py BATCH_SIZE OUTPUT FILE...   writes `set(ql_unity_groups ...)`: one
group name per file, in order, for CMake's UNITY_GROUP.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')

TOKEN = re.compile(r"[A-Za-z_]\w*|::|\S")
KEYWORDS = {
    "alignas", "auto", "bool", "char", "class", "const", "constexpr", "consteval", "constinit",
    "decltype", "double", "enum", "explicit", "extern", "float", "friend", "inline", "int",
    "long", "mutable", "noexcept", "operator", "override", "short", "signed", "static",
    "struct", "template", "thread_local", "typename", "union", "unsigned", "using", "virtual",
    "void", "volatile", "final", "std", "size_t", "uint8_t", "uint16_t", "uint32_t",
    "uint64_t", "int8_t", "int16_t", "int32_t", "int64_t", "return", "namespace", "typedef",
}


def strip(text):
    """The text without comments, string and character literals (kept as empty quotes)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                i = n if end < 0 else end + len(m.group(1)) + 2
                out.append('""')
            else:
                out.append(c)
                i += 1
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            out.append('""')
        else:
            out.append(c)
            i += 1
    return "".join(out)


def declared(tokens):
    """Names a namespace-scope declaration (its tokens up to `;` or `{`) introduces."""
    names = set()
    # A macro's use (TEST(Suite, Name), BENCHMARK(f)) declares what the macro makes of it.
    if not tokens or re.match(r"[A-Z][A-Z0-9_]*$", tokens[0]):
        return names
    t = tokens
    if t[0] == "template":
        depth, k = 0, 1
        while k < len(t):
            if t[k] == "<":
                depth += 1
            elif t[k] == ">":
                depth -= 1
                if depth == 0:
                    break
            k += 1
        t = t[k + 1:]
    for k, tok in enumerate(t):
        if tok in ("struct", "class", "union", "enum") and k + 1 < len(t):
            j = k + 1
            if t[j] in ("class", "struct"):
                j += 1
            if j < len(t) and re.match(r"[A-Za-z_]\w*$", t[j]):
                names.add(t[j])
            return names
    if t[0] == "using" and len(t) > 2 and t[2] == "=":
        names.add(t[1])
        return names
    if t[0] in ("using", "namespace", "typedef", "extern", "friend"):
        if t[0] == "typedef" and re.match(r"[A-Za-z_]\w*$", t[-1]):
            names.add(t[-1])
        return names
    # A function: the name before its parameter list; variables: each name before `=`, `{`,
    # `[`, `(`, `,` or the end, at the outermost level.
    depth = 0
    for k, tok in enumerate(t):
        if tok in "([":
            if depth == 0 and k > 0 and re.match(r"[A-Za-z_]\w*$", t[k - 1]) and \
                    t[k - 1] not in KEYWORDS and (k < 2 or t[k - 2] != "::"):
                names.add(t[k - 1])
            depth += 1
        elif tok in ")]":
            depth -= 1
        elif tok == "<":
            depth += 1
        elif tok == ">":
            depth -= 1
        elif depth == 0 and tok in ("=", ","):
            if k > 0 and re.match(r"[A-Za-z_]\w*$", t[k - 1]) and t[k - 1] not in KEYWORDS:
                names.add(t[k - 1])
    if depth == 0 and re.match(r"[A-Za-z_]\w*$", t[-1]) and t[-1] not in KEYWORDS and len(t) > 1:
        names.add(t[-1])
    return names


def scan(path):
    """(file-local names, namespaces opened with `using namespace` at file scope, names defined
    at namespace scope, every name, names brought in by using-declarations, project headers
    included)."""
    try:
        text = open(path, encoding="utf-8", errors="replace").read()
    except OSError:
        return set(), set(), set(), set(), set(), set()
    local, uses, used, aliases, includes = set(), set(), set(), set(), set()
    lines = []
    for line in text.split("\n"):
        m = INCLUDE.match(line)
        if m and os.path.isfile(os.path.join(ROOT, m.group(1))):
            includes.add(m.group(1))
    for line in strip(text).split("\n"):
        m = re.match(r"\s*#\s*define\s+([A-Za-z_]\w*)", line)
        if m:
            local.add(m.group(1))
        if not re.match(r"\s*#", line):
            lines.append(line)
    tokens = TOKEN.findall("\n".join(lines))
    words = {t for t in tokens if t[0].isalpha() or t[0] == "_"}
    # A stack of scopes: "anon", "ns" (a named namespace), "other" (class, function, init).
    stack, stmt = [], []
    i = 0
    while i < len(tokens):
        tok = tokens[i]
        at_ns = all(s in ("anon", "ns") for s in stack)
        if tok == "{":
            kind = "other"
            if at_ns and stmt and stmt[0] == "namespace":
                kind = "anon" if len(stmt) == 1 or stmt[1:] == ["inline"] else "ns"
            elif at_ns and stmt and stmt[0] == "extern":
                kind = "ns"  # extern "C" { ... }
            elif at_ns and stmt:
                names = declared(stmt)
                if "anon" in stack or stmt[0] == "static":
                    local |= names
                else:
                    used |= names
            stack.append(kind)
            stmt = []
        elif tok == "}":
            if stack:
                stack.pop()
            stmt = []
        elif tok == ";":
            if at_ns and stmt:
                if stmt[:2] == ["using", "namespace"]:
                    name = "".join(stmt[2:])
                    if "literals" not in name:
                        uses.add(name)
                elif stmt[0] == "using" and "=" not in stmt and "::" in stmt:
                    aliases.add(stmt[-1])
                else:
                    names = declared(stmt)
                    if "anon" in stack or stmt[0] == "static":
                        local |= names
                    else:
                        used |= names
            stmt = []
        elif at_ns:
            stmt.append(tok)
        i += 1
    return local, uses, used, words, aliases, includes


HEADER_NAMES = {}


def header_names(header):
    """The names a project header declares at namespace scope."""
    if header not in HEADER_NAMES:
        local, _, used, _, _, _ = scan(os.path.join(ROOT, header))
        HEADER_NAMES[header] = local | used
    return HEADER_NAMES[header]


def alias_clash(a, b):
    """A name that file a brings in with a using-declaration, declared by a header that file b
    includes and a does not: in one translation unit the two would be ambiguous."""
    aliases, includes = a
    if not aliases:
        return False
    return any(aliases & header_names(h) for h in b[1] - includes)


def main():
    size, output, files = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    # Each batch: file-local names, names defined at namespace scope, namespaces opened with
    # `using namespace`, file count.
    batches = []
    groups = []
    for path in files:
        local, uses, defined, words, aliases, includes = scan(path)
        me = (aliases, includes)
        placed = None
        for b, (blocal, bdefined, buses, count, bwords, bfiles) in enumerate(batches):
            if count >= size or blocal & local or blocal & defined or bdefined & local:
                continue
            if any(alias_clash(me, other) or alias_clash(other, me) for other in bfiles):
                continue
            # A file-local name that another file of the batch names (meaning one of its
            # namespaces' names) would stand beside or in front of that one.
            if blocal & words or local & bwords:
                continue
            # A `using namespace` reaches every later file of the batch: a file joins only where
            # it opens the same namespaces itself (alone, it compiles with them open, so neither
            # its own names nor its unqualified uses clash with theirs).
            if not buses <= uses:
                continue
            placed = b
            break
        if placed is None:
            batches.append([set(), set(), set(), 0, set(), []])
            placed = len(batches) - 1
        batches[placed][0] |= local
        batches[placed][1] |= defined
        batches[placed][2] |= uses
        batches[placed][3] += 1
        batches[placed][4] |= words
        batches[placed][5].append(me)
        groups.append(f"b{placed}")
    with open(output, "w") as f:
        f.write("set(ql_unity_groups " + " ".join(groups) + ")\n")


if __name__ == "__main__":
    main()
