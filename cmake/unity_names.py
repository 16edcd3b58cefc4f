#!/usr/bin/env python3
"""Fails when sources that share one unity unit could see each other's file-local names.

A unit is one translation unit made of several sources (the Unity/*.cxx files that CMake writes).
Names a source means to keep to itself then reach every source after it in the unit:
  - a name of an anonymous namespace, a `static` function or variable, or a const variable of
    namespace scope, defined by two sources: where the two are overloads of each other (other
    parameters), the compiler takes whichever fits better, silently;
  - a file-scope `using namespace` of one source that a later source does not make itself: the
    later source's calls may resolve into that namespace;
  - a macro one source defines (and does not #undef) whose name a later source uses.
The same name twice with the same signature would be a compile error anyway; it is listed too,
with a better hint. Give the names their own identity (rename them, or move what two sources
share into a header).

usage: unity_names.py <stamp file> <unit.cxx>...
"""

import collections
import re
import sys

IDENT = re.compile(r"[A-Za-z_]\w*")


def strip(text):
    """Comments and literals out, line breaks kept; preprocessor lines separate."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            d = text.find("(", i + 2)
            end = ")" + text[i + 2:d] + '"'
            j = text.find(end, d)
            j = n if j < 0 else j + len(end)
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator: 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def after_group(toks, opener, closer):
    """The tokens after the group that toks[1] opens (nothing when it never closes)."""
    depth, k = 0, 1
    for k, t in enumerate(toks[1:], 1):
        depth += (t == opener) - (t == closer)
        if depth == 0:
            break
    return toks[k + 1:]


def scan(path):
    """(file-local names, using-directives, macros left defined, identifiers used)."""
    text = strip(open(path, encoding="utf-8").read())
    code_lines, macros = [], set()
    for line in text.split("\n"):
        m = re.match(r"\s*#\s*(define|undef)\s+(\w+)", line)
        if m:
            (macros.add if m.group(1) == "define" else macros.discard)(m.group(2))
        code_lines.append("" if line.lstrip().startswith("#") else line)
    code = "\n".join(code_lines)
    used = set(IDENT.findall(code))

    names, usings = set(), set()
    # The stack holds, per open brace, whether it is a namespace ("ns"), an anonymous one ("anon")
    # or anything else; only statements whose braces are all namespaces declare file-scope names.
    stack, stmt = [], []
    tokens = re.findall(r"[A-Za-z_]\w*|::|\S", code)

    def declare(toks, body):
        local = "anon" in stack or "static" in toks[:3]
        if toks[:1] == ["using"]:
            if len(toks) > 2 and toks[1] == "namespace" and not stack:
                usings.add("".join(toks[2:-1]))
            elif len(toks) > 2 and toks[2] == "=" and "anon" in stack:
                names.add(toks[1])
            return
        if toks[:1] == ["template"]:  # a template's own parameters declare nothing here
            toks = after_group(toks, "<", ">")
        if toks[:1] in (["namespace"], ["extern"], ["friend"], ["typedef"], ["static_assert"]):
            return
        for kw in ("struct", "class", "enum", "union"):
            if kw in toks[:3]:
                k = toks.index(kw) + 1
                while k < len(toks) and toks[k] in ("class", "struct", "[", "]", "alignas"):
                    k += 1
                if body and "anon" in stack and k < len(toks) and IDENT.fullmatch(toks[k]):
                    names.add(toks[k])
                return
        depth, prev, array = 0, None, None
        for k, t in enumerate(toks):
            if t == "[" and depth == 0 and prev and IDENT.fullmatch(prev):
                array = prev  # `kButtons[3] = ...`: the name stands before its bounds
            if t in "([<" and len(t) == 1:
                if t == "(" and depth == 0 and prev and IDENT.fullmatch(prev):
                    # A function: its name is the identifier before its parameters.
                    before = toks[k - 2] if k >= 2 else ""
                    if local and before != "::" and prev != "operator" and not prev.isupper():
                        names.add(prev)
                    return
                depth += 1
            elif t in ")]>":
                depth = max(0, depth - 1)
            elif depth == 0 and t in ("=", ",", ";", "{") and prev == "]" and array:
                prev = array
                array = None
            if depth == 0 and t in ("=", ",", ";", "{") and prev and IDENT.fullmatch(prev):
                is_const = "const" in toks[:k] or "constexpr" in toks[:k]
                if local or is_const:
                    names.add(prev)
                if t != ",":
                    return
            prev = t

    def without_macro_calls(toks):
        # A macro's call at namespace scope (Q_LOGGING_CATEGORY(...)) often has no semicolon.
        while len(toks) > 1 and toks[0].isupper() and toks[1] == "(":
            if "LOGGING_CATEGORY" in toks[0] and len(toks) > 2 and (
                    "anon" in stack or toks[0].startswith("Q_STATIC")):
                names.add(toks[2])  # the category's function
            toks = after_group(toks, "(", ")")
        return toks

    for t in tokens:
        if t == "{":
            all_ns = all(s in ("ns", "anon") for s in stack)
            stmt = without_macro_calls(stmt)
            if stmt[:1] == ["inline"]:
                stmt = stmt[1:]
            if all_ns and stmt[:1] == ["namespace"]:
                stack.append("anon" if len(stmt) == 1 else "ns")
            elif all_ns and stmt[:2] == ["extern", '""']:
                stack.append("ns")  # extern "C" { ... }
            else:
                if all_ns and stmt:
                    declare(stmt + ["{"], True)
                stack.append("block")
            stmt = []
        elif t == "}":
            without_macro_calls(stmt)
            if stack:
                stack.pop()
            stmt = []
        elif t == ";":
            stmt = without_macro_calls(stmt)
            if all(s in ("ns", "anon") for s in stack) and stmt:
                declare(stmt + [";"], None)
            stmt = []
        else:
            stmt.append(t)
    return names, usings, macros, used


def main():
    stamp, units = sys.argv[1], sys.argv[2:]
    problems = []
    for unit in units:
        sources = re.findall(r'#include "([^"]+)"', open(unit, encoding="utf-8").read())
        if len(sources) < 2:
            continue
        scanned = [(s, *scan(s)) for s in sources]
        owners = collections.defaultdict(list)
        for s, names, _, _, _ in scanned:
            for name in names:
                owners[name].append(s)
        for name, where in sorted(owners.items()):
            if len(where) > 1:
                problems.append(f"{unit}: `{name}` is file-local in each of: " + ", ".join(where))
        for i, (a, _, usings, macros, _) in enumerate(scanned):
            for b, _, b_usings, _, b_used in scanned[i + 1:]:
                for u in sorted(usings - b_usings):
                    problems.append(f"{unit}: `using namespace {u}` of {a} reaches {b}")
                for m in sorted(macros & b_used):
                    problems.append(f"{unit}: the macro `{m}` of {a} reaches {b}")
    if problems:
        print("unity build: sources of one unit would share file-local names "
              "(give them names of their own, or move what they share into a header):", file=sys.stderr)
        for p in problems:
            print("  " + p, file=sys.stderr)
        return 1
    open(stamp, "w").close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
