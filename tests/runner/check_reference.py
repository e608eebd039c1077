#!/usr/bin/env python3
"""The script reference against the code.

Every function the script runner registers has its entry (call and meaning)
in a *Lib.cpp table, every table entry is registered, the program registers
the same functions but the runner's own (RUN_), and docs/scripting.md is the
reference the runner prints now; docs/game-contract.md is the game-side
contract the program prints, and each call it names is used in the sources.
Usage: check_reference.py <source root> <gsys-run> <KRE_Edit> <scratch folder>
"""
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "house"))
from check_house import FUNCTION_TABLE, TABLE_ROW  # noqa: E402

LISTED = re.compile(r"^- `([^`(]+)(\([^`]*)`: (.+)$", re.M)


def table_entries(root):
    """name -> (call, meaning) of every row of every table in a *Lib.cpp file."""
    entries = {}
    for top in ("GSys", "runner", "shell", "editor"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith("Lib.cpp"):
                    with open(os.path.join(folder, name), encoding="utf-8") as f:
                        text = f.read()
                    for table in FUNCTION_TABLE.finditer(text):
                        for row in TABLE_ROW.finditer(table.group(2)):
                            entries[row.group(1)] = (row.group(2), row.group(3))
    return entries


def reference(program, switch, folder):
    os.makedirs(folder, exist_ok=True)
    run = subprocess.run([os.path.abspath(program), switch], cwd=folder, capture_output=True, text=True, timeout=60,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen", SDL_AUDIODRIVER="dummy"))
    if run.returncode != 0:
        sys.exit(f"{os.path.basename(program)} {switch} failed ({run.returncode}): {run.stderr}")
    return run.stdout


CONTRACT_ROW = re.compile(r"^\| `([A-Za-z_][\w.:]*)[^`]*` \| (program|editor) \| .+ \|$", re.M)


def contract_problems(root, printed):
    """The game-side contract is docs/game-contract.md, and each call it
    names is made somewhere in the program's or the editor's sources."""
    problems, sources = [], ""
    for top in ("shell", "editor"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith(".cpp") and name != "GameContract.cpp":
                    with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                        sources += f.read()
    calls = CONTRACT_ROW.findall(printed)
    if not calls:
        problems.append("KRE_Edit -contract printed no table")
    for call, _ in calls:
        if call not in sources:
            problems.append(f"the game-side contract names {call}, which neither the program nor the editor uses")
    with open(os.path.join(root, "docs", "game-contract.md"), encoding="utf-8") as f:
        if f.read() != printed:
            problems.append("docs/game-contract.md is not what KRE_Edit -contract prints now: "
                            "cmake --build build --target contract_doc writes it again")
    return problems


def main(root, runner, program, scratch):
    problems = []
    printed = reference(runner, "--api", os.path.join(scratch, "runner"))
    listed = {m.group(1): (m.group(2), m.group(3)) for m in LISTED.finditer(printed)}
    entries = table_entries(root)
    for name in sorted(set(listed) - set(entries)):
        problems.append(f"{name} is registered but has no entry in a *Lib.cpp table")
    for name in sorted(set(entries) - set(listed)):
        problems.append(f"the entry of {name} names a function that is not registered")
    for name, (call, meaning) in sorted(listed.items()):
        if not call.startswith("(") or not meaning.strip():
            problems.append(f"{name} has no call or meaning in the reference")
    programs = {m.group(1) for m in LISTED.finditer(reference(program, "-api", os.path.join(scratch, "program")))}
    expected = {name for name in listed if not name.startswith("RUN_")}
    for name in sorted(expected ^ programs):
        problems.append(f"{name}: KRE_Edit -api and gsys-run --api differ")
    with open(os.path.join(root, "docs", "scripting.md"), encoding="utf-8") as f:
        if f.read() != printed:
            problems.append("docs/scripting.md is not the reference gsys-run --api prints now: "
                            "cmake --build build --target scripting_doc writes it again")
    problems += contract_problems(root, reference(program, "-contract", os.path.join(scratch, "contract")))
    for problem in problems:
        print(problem)
    if not problems:
        print(f"reference ok: {len(listed)} functions")
    return not problems


if __name__ == "__main__":
    sys.exit(0 if main(*sys.argv[1:5]) else 1)
