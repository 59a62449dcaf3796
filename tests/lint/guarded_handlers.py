#!/usr/bin/env python3
"""Every handler of a window runs through the guard.

Looks at every connect(...) in the window folders: its slot must be
guarded(...) or the call connectGuarded(...). A connect that is no handler
(a signal passed on to another signal, Qt's own house-keeping) says so with
the comment "// not a handler" on its line or the line before. Prints each
bare connect with its file and line and fails when there is one.
"""
import pathlib
import re
import sys

WINDOW_FOLDERS = [
    "mainprogram/windowbase", "mainprogram/mainwindow", "mainprogram/map", "mainprogram/views",
    "mainprogram/view3d", "mainprogram/devices", "mainprogram/varios", "mainprogram/competition",
]
CONNECT = re.compile(r"(?<![A-Za-z_])(?:QObject::)?connect\s*\(")


def call_text(source, start):
    """The text of the call that opens at `start`, to its closing bracket."""
    depth = 0
    for i in range(start, len(source)):
        c = source[i]
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return source[start:i + 1]
    return source[start:]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    bare = []
    for folder in WINDOW_FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            source = path.read_text(encoding="utf-8")
            lines = source.splitlines()
            for m in CONNECT.finditer(source):
                line = source.count("\n", 0, m.start())
                if lines[line].lstrip().startswith("//"):
                    continue
                before = lines[line - 1] if line > 0 else ""
                if "not a handler" in lines[line] or "not a handler" in before:
                    continue
                call = call_text(source, m.end() - 1)
                if "guarded(" in call:
                    continue
                bare.append(f"{path.relative_to(root)}:{line + 1}: {lines[line].strip()}")
    for b in bare:
        print(b)
    if bare:
        print(f"{len(bare)} handler(s) connected without the guard (connectGuarded or guarded())")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
