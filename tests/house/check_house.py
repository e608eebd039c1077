#!/usr/bin/env python3
"""Guards the layout of the source tree: which folders may include which.

The engine's rooms are listed from the bottom up; a room includes only rooms
below it (and platform/). The engine never includes the program (shell/), the
editor or the script runner; platform/ includes none of them nor the engine;
the editor reaches the program only through its own interface. No header
module (a header with its source file) reaches itself again through the
modules it includes (no include circles).
Usage: check_house.py <source root>; prints each breach and exits 1.
"""
import os
import re
import sys

ROOMS = ["Core", "Lua", "Files", "Cache", "Sound", "Pictures", "Input", "Films", "Sprites", "Display", "World"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = (".h", ".cpp")


def project_files(root):
    for top in ("GSys", "platform", "shell", "editor", "runner"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith(SOURCES):
                    path = os.path.join(folder, name)
                    yield os.path.relpath(path, root).replace(os.sep, "/")


def includes(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return INCLUDE.findall(f.read())


def room_of(path):
    parts = path.split("/")
    if parts[0] != "GSys":
        return None
    return parts[1] if len(parts) > 2 else "GSys"


def breach(path, target):
    """Why path may not include target, or None."""
    top, goal = path.split("/")[0], target.split("/")[0]
    if top == "GSys" and goal in ("shell", "editor", "runner"):
        return "the engine includes the program, the editor or the runner"
    if top == "platform" and goal in ("GSys", "shell", "editor"):
        return "platform/ includes the engine, the program or the editor"
    if top == "editor" and goal == "shell":
        return "the editor includes the program"
    if top == "GSys" and goal == "GSys":
        room, other = room_of(path), room_of(target)
        if room == "GSys" or room == other:
            return None
        if room not in ROOMS or other not in ROOMS:
            return f"{room if room not in ROOMS else other} is not a room of the engine"
        if ROOMS.index(other) > ROOMS.index(room):
            return f"room {room} includes room {other}, which stands above it"
    return None


def circles(root, graph):
    """Include circles among the project's own files, each as a path list."""
    found, state = [], {}

    def visit(node, trail):
        state[node] = 1
        for target in graph.get(node, ()):
            if state.get(target) == 1:
                found.append(trail[trail.index(target):] + [target])
            elif target in graph and not state.get(target):
                visit(target, trail + [target])
        state[node] = 2

    for node in sorted(graph):
        if not state.get(node):
            visit(node, [node])
    return found


def module(path):
    """A header and its source file are one module."""
    return os.path.splitext(path)[0]


def check(root):
    problems, graph = [], {}
    for path in project_files(root):
        targets = includes(root, path)
        edges = graph.setdefault(module(path), [])
        edges += [module(t) for t in targets if os.path.exists(os.path.join(root, t)) and module(t) != module(path)]
        for target in targets:
            why = breach(path, target)
            if why:
                problems.append(f"{path} includes {target}: {why}")
    for circle in circles(root, graph):
        problems.append("include circle: " + " -> ".join(circle))
    return problems


def self_test():
    """The checker finds each kind of breach in a small tree of its own."""
    import tempfile
    files = {
        "GSys/Core/A.h": '#include "GSys/Lua/B.h"\n',          # a room includes one above it
        "GSys/Lua/B.h": "",
        "GSys/Files/C.cpp": '#include "shell/D.h"\n',          # the engine includes the program
        "platform/E.cpp": '#include "GSys/Lua/B.h"\n',        # platform includes the engine
        "editor/F.cpp": '#include "shell/D.h"\n',             # the editor includes the program
        "shell/D.h": "",
        "shell/G.h": "", "shell/G.cpp": '#include "shell/H.h"\n',
        "shell/H.h": "", "shell/H.cpp": '#include "shell/G.h"\n',  # a circle through the sources
    }
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        problems = "\n".join(check(root))
    expected = ["GSys/Core/A.h includes GSys/Lua/B.h", "GSys/Files/C.cpp includes shell/D.h",
                "platform/E.cpp includes GSys/Lua/B.h", "editor/F.cpp includes shell/D.h",
                "include circle: shell/G -> shell/H -> shell/G"]
    missed = [e for e in expected if e not in problems]
    for e in missed:
        print("not found:", e)
    return not missed


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(0 if self_test() else 1)
    problems = check(sys.argv[1] if len(sys.argv) > 1 else ".")
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)
