#!/usr/bin/env python3
"""Lists the functions of the C++ tree longer than N lines (default 150), longest first.

A function is a definition whose body opens with a brace alone in column 0 or 4 (a member
defined in a class or a namespace-level function); its length counts from its signature to
its closing brace. Good enough to watch the size of what we write, not a parser."""
import re, subprocess, sys

limit = int(sys.argv[1]) if len(sys.argv) > 1 else 150
roots = sys.argv[2:] or ["platform", "client", "startup", "update"]
files = subprocess.run(["git", "ls-files", *roots], capture_output=True, text=True).stdout.split()
out = []
for f in files:
    if not f.endswith(".cpp"):
        continue
    lines = open(f, encoding="utf-8", errors="replace").read().split("\n")
    i = 0
    while i < len(lines):
        m = re.match(r"^( *)\{\s*$", lines[i])
        if m and len(m.group(1)) in (0, 4) and i > 0:
            indent = m.group(1)
            # the signature: back to the line that starts the declaration
            j = i - 1
            while j > 0 and lines[j].startswith(indent + " ") :
                j -= 1
            sig = lines[j].strip()
            if re.search(r"\b(namespace|class|struct|enum)\b", sig) or sig.endswith("=") or sig.endswith(";"):
                i += 1
                continue
            k = i + 1
            while k < len(lines) and not re.match("^" + indent + r"\}", lines[k]):
                k += 1
            n = k - j + 1
            if n > limit:
                out.append((n, f, j + 1, sig[:90]))
            i = k
        i += 1
for n, f, l, s in sorted(out, reverse=True):
    print(f"{n:5d}  {f}:{l}  {s}")
