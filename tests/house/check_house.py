#!/usr/bin/env python3
"""Guards the layout of the source tree: which folders may include which.

The engine's rooms are listed from the bottom up; a room includes only rooms
below it (and platform/). The editor has rooms of its own, also from the
bottom up: its model, shared widgets, dialogs and the level's views; the
editor's own files above them may include any. Its model shows nothing: it
reaches no header of Qt's widgets. The engine never includes the program (shell/), the
editor or the script runner; platform/ includes none of them nor the engine;
the editor reaches the program only through its own interface. No header
module (a header with its source file) reaches itself again through the
modules it includes (no include circles).
The engine, the script runner and the headless platform library (the sources
platform/CMakeLists.txt lists for `platform`) reach no Qt header, directly or
through the project's headers; the programs named after the source root
(the script runner, the engine's tests) load no Qt library.
Every script function is registered once, from a `GLuaFunc` table in a
`*Lib.cpp` file through GLua_Register; no other file registers one (with
lua_register, or a C function pushed and set as a global). Every row of a
table carries its entry in the script reference: its call and its meaning.
Only the sprite format module (GSys/Sprites/GSprFormat) reads or writes the
sprite files' chunks: no other file names their chunk tags in its code.
The game's windows translate their input only through platform/InputAdapter:
no file of the program or the editor includes the key map, calls the
engine's input feed (the keyboard's, the mouse's and the console's), or
calls the adapter's sink (the functions platform/InputSink.h declares).
Usage: check_house.py <source root> [program...]; prints each breach and
exits 1.
"""
import os
import re
import subprocess
import sys

ROOMS = ["Core", "Lua", "Files", "Cache", "Sound", "Pictures", "Input", "Films", "Sprites", "Display", "World"]
EDITOR_ROOMS = ["model", "widgets", "dialogs", "level"]
QT_HEADER_ROOTS = ["/usr/include/x86_64-linux-gnu/qt6", "/usr/include/aarch64-linux-gnu/qt6", "/usr/include/qt6"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
QT_INCLUDE = re.compile(r'^\s*#\s*include\s*<(Q[A-Za-z0-9_]*(?:/[^>]*)?)>', re.M)
HEADLESS_LIBRARY = re.compile(r'add_library\(\s*platform\s+STATIC\s+([^)]*)\)')
SOURCES = (".h", ".cpp")
FUNCTION_TABLE = re.compile(r'\bGLuaFunc\s+(\w+)\s*\[\s*\]\s*=\s*\{(.*?)\};', re.S)
# A row: the name, the function, and its entry in the script reference (the
# call, starting with "(", and its meaning), both optional here so that a row
# without them is found and named.
TABLE_ROW = re.compile(r'\{\s*"([^"]+)"\s*,\s*[A-Za-z_][\w:]*\s*'
                       r'(?:,\s*"((?:[^"\\]|\\.)*)"\s*,\s*"((?:[^"\\]|\\.)*)"\s*)?\}')
REGISTER_CALL = re.compile(r'(?<!void )\bGLua_Register\s*\(')
RAW_REGISTER = re.compile(r'\blua_register\s*\(|\blua_push(?:cfunction|cclosure)\s*\([^;]*;\s*'
                          r'lua_set(?:global\s*\(\s*\w+\s*,\s*"|field\s*\(\s*\w+\s*,\s*LUA_GLOBALSINDEX\s*,\s*")')
REGISTRAR = "GSys/Lua/GLua.cpp"  # GLua_Register itself
SPRITE_FORMAT = "GSys/Sprites/GSprFormat"
SPRITE_TAGS = re.compile(r'SP8v01|ANMv01')
# Comments and literals, so that comments can be blanked and literals kept.
COMMENT_OR_LITERAL = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
KEY_MAP = "platform/KeyMap.h"
INPUT_SINK = "platform/InputSink.h"
# The engine's input feed: names only it uses, and common names called on
# the keyboard, the mouse or the console.
ENGINE_FEED = re.compile(r'\b(SetDown|AddCharacter|ReleaseButtons)\s*\(|'
                         r'\b(?:GKeyboard|GMouse|GConsole)\s*::\s*Instance\s*\(\s*\)\s*\.\s*'
                         r'(ReleaseAll|Move|Button|SetFocus|Character)\s*\(')
SINK_FUNCTION = re.compile(r'\bvirtual\s+void\s+(\w+)\s*\(')


def project_files(root):
    for top in ("GSys", "platform", "shell", "editor", "runner"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith(SOURCES):
                    path = os.path.join(folder, name)
                    yield os.path.relpath(path, root).replace(os.sep, "/")


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


def includes(root, path):
    return INCLUDE.findall(read(root, path))


def headless_platform(root):
    """The modules of the headless platform library, as platform/ paths without extension."""
    try:
        text = read(root, "platform/CMakeLists.txt")
    except OSError:
        return set()
    found = HEADLESS_LIBRARY.search(text)
    return {"platform/" + os.path.splitext(name)[0] for name in found.group(1).split()} if found else set()


def qt_breaches(root, paths):
    """Files of the engine, the runner and the headless platform that reach a
    Qt header, with the way they reach it."""
    direct = {path: QT_INCLUDE.findall(read(root, path)) for path in paths}
    edges = {path: [t for t in includes(root, path) if t in direct] for path in paths}
    reach = {}

    def way(path, seen):
        if path in reach:
            return reach[path]
        reach[path] = None  # an include circle reaches nothing new
        if direct[path]:
            reach[path] = f"<{direct[path][0]}>"
        else:
            for target in edges[path]:
                if target not in seen and way(target, seen | {target}):
                    reach[path] = f"{target} -> {way(target, seen | {target})}"
                    break
        return reach[path]

    headless = headless_platform(root)
    problems = []
    for path in paths:
        top = path.split("/")[0]
        if top in ("GSys", "runner") or module(path) in headless:
            found = way(path, {path})
            if found:
                problems.append(f"{path} reaches Qt: {found}; the engine, the runner and the headless "
                                "platform stay without the window toolkit")
    return problems


def qt_libraries(program):
    """The Qt libraries a program loads, from ldd."""
    try:
        listing = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        return [f"(ldd cannot read it: {error})"]
    return [line.split()[0] for line in listing.splitlines() if line.strip().startswith("libQt")]


def line_of(text, at):
    return text.count("\n", 0, at) + 1


def registration_breaches(root, paths):
    """Script functions registered twice, or from anywhere but a table in a
    *Lib.cpp file."""
    problems, seen = [], {}
    for path in paths:
        text = read(root, path)
        binding = path.endswith("Lib.cpp")
        for table in FUNCTION_TABLE.finditer(text):
            if not binding:
                problems.append(f"{path}:{line_of(text, table.start())}: the script function table {table.group(1)} "
                                "stands outside a *Lib.cpp file")
            for row in TABLE_ROW.finditer(table.group(2)):
                place = f"{path}:{line_of(text, table.start(2) + row.start())}"
                seen.setdefault(row.group(1), []).append(place)
                call, meaning = row.group(2), row.group(3)
                if not call or not call.startswith("(") or not meaning:
                    problems.append(f"{place}: script function {row.group(1)} has no entry in the script reference "
                                    "(its call and meaning)")
        if not binding and path != REGISTRAR:
            for call in REGISTER_CALL.finditer(text):
                if not text[call.start():].startswith("GLua_Register(lua_State"):
                    problems.append(f"{path}:{line_of(text, call.start())}: GLua_Register is called outside "
                                    "a *Lib.cpp file")
        for raw in RAW_REGISTER.finditer(text):
            problems.append(f"{path}:{line_of(text, raw.start())}: a script function is registered outside "
                            "a function table")
    for name, places in sorted(seen.items()):
        if len(places) > 1:
            problems.append(f"script function {name} is registered {len(places)} times: {', '.join(places)}")
    return problems


def code_of(text):
    """The text with its comments blanked (their lines kept)."""
    def blank(found):
        token = found.group(0)
        return token if token[0] in "\"'" else re.sub(r"[^\n]", " ", token)
    return COMMENT_OR_LITERAL.sub(blank, text)


def sprite_format_breaches(root, paths):
    """Files that name the sprite files' chunk tags in their code: a reader
    or writer of sprite chunks beside the format module."""
    problems = []
    for path in paths:
        if module(path) == SPRITE_FORMAT:
            continue
        code = code_of(read(root, path))
        for tag in SPRITE_TAGS.finditer(code):
            problems.append(f"{path}:{line_of(code, tag.start())}: the sprite chunk tag {tag.group(0)} is used "
                            f"outside {SPRITE_FORMAT}, the one module that reads and writes sprite files")
    return problems


def input_breaches(root, paths):
    """Files of the program and the editor that translate input around the
    adapter."""
    try:
        sink = SINK_FUNCTION.findall(read(root, INPUT_SINK))
    except OSError:
        sink = []
    calls = [ENGINE_FEED] + ([re.compile(r'(?:\.|->)\s*(' + "|".join(sink) + r')\s*\(')] if sink else [])
    problems = []
    for path in paths:
        if path.split("/")[0] not in ("shell", "editor"):
            continue
        if KEY_MAP in includes(root, path):
            problems.append(f"{path} includes {KEY_MAP}: only the input adapter maps keys")
        text = read(root, path)
        found = {}  # a call both patterns see is one breach
        for pattern in calls:
            for call in pattern.finditer(text):
                found[call.end()] = (call.start(), next(group for group in call.groups() if group))
        for start, name in sorted(found.values()):
            problems.append(f"{path}:{line_of(text, start)}: {name} feeds the game's input past the input adapter")
    return problems


def room_of(path):
    parts = path.split("/")
    if parts[0] not in ("GSys", "editor"):
        return None
    return parts[1] if len(parts) > 2 else parts[0]


def widget_headers():
    """The names of Qt's widget headers, from the installed Qt; empty without one."""
    for root in QT_HEADER_ROOTS:
        folder = os.path.join(root, "QtWidgets")
        if os.path.isdir(folder):
            return set(os.listdir(folder))
    return set()


def model_breaches(root, paths):
    """Files of the editor's model that include a widget header."""
    widgets, problems = widget_headers(), []
    for path in paths:
        if path.startswith("editor/model/"):
            for header in QT_INCLUDE.findall(read(root, path)):
                if header.split("/")[-1] in widgets or header.startswith("QtWidgets/"):
                    problems.append(f"{path} includes <{header}>: the editor's model shows nothing")
    return problems


def breach(path, target):
    """Why path may not include target, or None."""
    top, goal = path.split("/")[0], target.split("/")[0]
    if top == "GSys" and goal in ("shell", "editor", "runner"):
        return "the engine includes the program, the editor or the runner"
    if top == "platform" and goal in ("GSys", "shell", "editor"):
        return "platform/ includes the engine, the program or the editor"
    if top == "editor" and goal == "shell":
        return "the editor includes the program"
    if top == "editor" and goal == "editor":
        room, other = room_of(path), room_of(target)
        if room == "editor" or room == other:
            return None
        if room not in EDITOR_ROOMS or other not in EDITOR_ROOMS:
            return f"{room if room not in EDITOR_ROOMS else other} is not a room of the editor"
        if EDITOR_ROOMS.index(other) > EDITOR_ROOMS.index(room):
            return f"the editor's room {room} includes its room {other}, which stands above it"
        return None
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


def check(root, programs=()):
    problems, graph = [], {}
    paths = list(project_files(root))
    for path in paths:
        targets = includes(root, path)
        edges = graph.setdefault(module(path), [])
        edges += [module(t) for t in targets if os.path.exists(os.path.join(root, t)) and module(t) != module(path)]
        for target in targets:
            why = breach(path, target)
            if why:
                problems.append(f"{path} includes {target}: {why}")
    for circle in circles(root, graph):
        problems.append("include circle: " + " -> ".join(circle))
    problems += qt_breaches(root, paths)
    problems += model_breaches(root, paths)
    problems += registration_breaches(root, paths)
    problems += sprite_format_breaches(root, paths)
    problems += input_breaches(root, paths)
    for program in programs:
        for library in qt_libraries(program):
            problems.append(f"{os.path.basename(program)} loads {library}: it must run without the window toolkit")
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
        "GSys/Lua/Q.cpp": "#include <QString>\n",                  # the engine includes Qt
        "runner/R.cpp": '#include "platform/Gui.h"\n',             # the runner reaches Qt through platform/
        "platform/Gui.h": "#include <QtGui/QImage>\n",
        "platform/Core.h": '#include "platform/Gui.h"\n',          # the headless platform reaches Qt
        "platform/Core.cpp": '#include "platform/Core.h"\n',
        "platform/CMakeLists.txt": "add_library(platform STATIC\n  Core.cpp\n)\nadd_library(platform_desktop STATIC Gui.cpp)\n",
        "GSys/Files/S.cpp": "#include <string>\n",
        "GSys/Sound/GSndLib.cpp": 'const GLuaFunc kSound[] = {\n    {"GS_Play", Play, "(name)", "Plays it."},\n'
                                  '    {"GS_Stop", Stop, "()",\n     "Stops \\"it\\"."},\n};\n'
                                  "void GS_Register(lua_State* L) { GLua_Register(L, kSound); }\n",
        # a name twice, and with no entry in the reference
        "GSys/Sound/GMusicLib.cpp": 'const GLuaFunc kMusic[] = {{"GS_Play", PlayMusic}, {"GS_Pause", Pause, "", "x"}};\n',
        "runner/Run.cpp": 'const GLuaFunc kRun[] = {{"RUN_Key", Key}};\n'                # a table outside a *Lib.cpp
                          "int main() { GLua_Register(L, kRun); }\n",
        "shell/Raw.cpp": 'void Up(lua_State* L) { lua_register(L, "KRE_Raw", Raw); }\n'
                         'void Set(lua_State* L) {\n  lua_pushcfunction(L, Quit);\n  lua_setglobal(L, "KRE_Quit");\n}\n'
                         'void Nil(lua_State* L) { lua_pushnil(L); lua_setglobal(L, "_ERRORMESSAGE"); }\n',
        "GSys/Lua/GLua.h": "void GLua_Register(lua_State* L, std::span<const GLuaFunc> table);\n",
        "editor/model/M.h": "#include <QString>\n#include <QUndoStack>\n",
        "editor/model/N.cpp": '#include "editor/dialogs/D.h"\n#include <QTreeWidget>\n',  # up, and a widget
        "editor/dialogs/D.h": '#include "editor/model/M.h"\n#include "editor/widgets/W.h"\n',
        "editor/widgets/W.h": '#include "editor/level/V.h"\n',               # a room above it
        "editor/level/V.h": '#include "editor/dialogs/X.h"\n',
        "editor/dialogs/X.h": "",
        "editor/E.cpp": '#include "editor/level/V.h"\n#include "editor/model/M.h"\n',
        "GSys/Sprites/GSprFormat.cpp": 'constexpr char kTag[] = "SP8v01";\n',
        # a sprite chunk reader of its own; the tags in comments are no breach
        "GSys/Sprites/GSprOwn.cpp": '// reads "SP8v01" files\n/* and "ANMv01"\n chunks */ int x;\n'
                                    'const char* kAnim = "ANMv01";\n',
        "editor/model/SpriteBytes.cpp": "// \"ANMv01\" chunks\nauto tag = std::string(\"SP8v01\");\n",
        # input translated around the adapter: the key map, the engine's
        # feed (also across lines and through a reference), the sink
        "platform/InputSink.h": "class InputSink {\n  virtual void SetKey(int key, bool down) = 0;\n"
                                "  virtual void PressButton(Button button, ButtonEvent event) = 0;\n};\n",
        "platform/InputAdapter.cpp": '#include "platform/KeyMap.h"\nvoid A() { sink_.SetKey(17, true); }\n',
        "editor/level/Keys.cpp": '#include "platform/KeyMap.h"\nvoid F() { GKeyboard::Instance().SetDown(17, true); }\n',
        "shell/Win.cpp": "void G() {\n  GMouse::Instance()\n      .Button(GMouseButton::Left, GButtonEvent::Down);\n"
                         "  GKeyboard& keys = GKeyboard::Instance();\n  keys.AddCharacter('a', 1);\n"
                         "  sink_->PressButton(button, event);\n}\n",
        # the window's own business, and the script runner's test feed
        "shell/Fine.cpp": "void H() {\n  GMouse::Instance().SetWindow(0);\n  GMouse::Instance().SetMinimised(true);\n"
                          "  input_.Key(*event);\n  input_.Mouse(*event);\n  QWidget::move(0, 0);\n}\n",
        "runner/Feed.cpp": "void R() { GKeyboard::Instance().SetDown(9, true); }\n",
    }
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        problems = "\n".join(check(root))
    expected = ["GSys/Core/A.h includes GSys/Lua/B.h", "GSys/Files/C.cpp includes shell/D.h",
                "platform/E.cpp includes GSys/Lua/B.h", "editor/F.cpp includes shell/D.h",
                "include circle: shell/G -> shell/H -> shell/G",
                "GSys/Lua/Q.cpp reaches Qt: <QString>",
                "runner/R.cpp reaches Qt: platform/Gui.h -> <QtGui/QImage>",
                "platform/Core.cpp reaches Qt: platform/Core.h -> platform/Gui.h -> <QtGui/QImage>",
                "platform/Core.h reaches Qt: platform/Gui.h",
                "script function GS_Play is registered 2 times: GSys/Sound/GMusicLib.cpp:1, GSys/Sound/GSndLib.cpp:2",
                "GSys/Sound/GMusicLib.cpp:1: script function GS_Play has no entry in the script reference",
                "GSys/Sound/GMusicLib.cpp:1: script function GS_Pause has no entry in the script reference",
                "runner/Run.cpp:1: the script function table kRun stands outside a *Lib.cpp file",
                "runner/Run.cpp:2: GLua_Register is called outside a *Lib.cpp file",
                "shell/Raw.cpp:1: a script function is registered outside a function table",
                "shell/Raw.cpp:3: a script function is registered outside a function table",
                "editor/model/N.cpp includes editor/dialogs/D.h", "editor/widgets/W.h includes editor/level/V.h",
                "GSys/Sprites/GSprOwn.cpp:4: the sprite chunk tag ANMv01 is used outside",
                "editor/model/SpriteBytes.cpp:2: the sprite chunk tag SP8v01 is used outside",
                "editor/level/Keys.cpp includes platform/KeyMap.h: only the input adapter maps keys",
                "editor/level/Keys.cpp:2: SetDown feeds the game's input past the input adapter",
                "shell/Win.cpp:2: Button feeds", "shell/Win.cpp:5: AddCharacter feeds",
                "shell/Win.cpp:6: PressButton feeds"]
    if widget_headers():
        expected.append("editor/model/N.cpp includes <QTreeWidget>")
    missed = [e for e in expected if e not in problems]
    for e in missed:
        print("not found:", e)
    wrong = [p for p in problems.splitlines()
             if "S.cpp" in p or p.startswith("platform/Gui") or "GS_Stop" in p or "GLua.h" in p
             or p.startswith("shell/Raw.cpp:5") or p.startswith("GSys/Sound/GSndLib.cpp")
             or p.startswith(("editor/model/M.h", "editor/dialogs/D.h", "editor/level/V.h", "editor/E.cpp"))
             or p.startswith(("GSys/Sprites/GSprFormat", "GSys/Sprites/GSprOwn.cpp:1", "GSys/Sprites/GSprOwn.cpp:2",
                              "GSys/Sprites/GSprOwn.cpp:3", "editor/model/SpriteBytes.cpp:1"))
             or p.startswith(("shell/Fine.cpp", "runner/Feed.cpp", "platform/Input"))]
    for p in wrong:
        print("found wrongly:", p)
    return not missed and not wrong


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(0 if self_test() else 1)
    problems = check(sys.argv[1] if len(sys.argv) > 1 else ".", sys.argv[2:])
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)
