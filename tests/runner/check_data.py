#!/usr/bin/env python3
"""gsys-run --check on the sample game's trees and on damaged copies.

The loose and the packed tree pass clean (exit 0); in a damaged copy each
planted fault is reported on its own line with its file (and line where it
has one), and the exit status is 1.
Usage: check_data.py <gsys-run> <loose tree> <packed tree> <scratch folder>
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import zipfile


def append(path, text):
    with open(path, "a") as f:
        f.write(text)


def replace(path, old, new):
    with open(path) as f:
        text = f.read()
    assert old in text, f"{path} holds no {old!r}"
    with open(path, "w") as f:
        f.write(text.replace(old, new))


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


# (fault, how to plant it in the tree, what the checker prints for it)
LOOSE_FAULTS = [
    ("a script that does not compile",
     lambda: append("Logic/Processes/AI/wander.lua", "\nfunction Broken(\n  x = = 1\nend\n"),
     r"^Logic/Processes/AI/wander\.lua:\d+: .*expected"),
    ("a walk map smaller than its level",
     lambda: write("data/levels/Forest/Forest.map", struct.pack("<ii", 10, 10) + bytes(100)),
     r"^data/levels/Forest/Forest\.map: is 10 x 10 cells; the level \(1600 x 1200 pixels\) needs 200 x 150$"),
    ("a walk map that is no walk map",
     lambda: write("data/levels/Village/Village.map", b"\x05\x00"),
     r"^data/levels/Village/Village\.map: is no walk map"),
    ("an object naming a missing picture",
     lambda: replace("data/levels/Village/Barrel.scr", 'gfxObj = ""', 'gfxObj = "things/nosuch.tga"'),
     r"^data/levels/Village/Barrel\.scr:1: gfxObj names data/graphic/things/nosuch\.tga, which is not in the tree$"),
    ("a template naming a missing sound",
     lambda: replace("Logic/Other/Templates/barrel.tml", 'sndPick = "bell"', 'sndPick = "bell;nosuch"'),
     r"^Logic/Other/Templates/barrel\.tml:1: sndPick names data/Sound/nosuch\.wav, which is not in the tree$"),
    ("a template that does not read back",
     lambda: write("Logic/Templates/cItem/broken.tml", b"tml = 5\n"),
     r"^Logic/Templates/cItem/broken\.tml: does not read back"),
    # not a fault: the check must not walk round it for ever
    ("a folder linked back up the tree",
     lambda: os.symlink("..", "data/up"),
     r"^checked \d+ scripts"),
    ("two files whose names differ only in case",
     lambda: shutil.copy("data/sound/bell.wav", "data/sound/Bell.wav"),
     r"^data/sound/bell\.wav: differs only in case from data/sound/Bell\.wav$"),
]

def pack_logic_with(name, text):
    """logic.kre made again from the loose tree's Logic/ (a plain zip serves
    as well as a disguised one), with one more script."""
    source = os.path.join(TREES["loose"], "Logic")
    with zipfile.ZipFile("logic.kre", "w", zipfile.ZIP_DEFLATED) as pack:
        for folder, _, names in os.walk(source):
            for file in names:
                path = os.path.join(folder, file)
                pack.write(path, os.path.relpath(path, source))
        pack.writestr(name, text)


TREES = {}

PACKED_FAULTS = [
    ("a packed script that does not compile",
     lambda: pack_logic_with("Other/broken.lua", "x = = 1\n"),
     r"^logic\.kre/other/broken\.lua:1: "),
    ("a pack that does not open, its folder standing in",
     lambda: write("levels.kre", b"PK\x03\x04 cut short"),
     r"^levels\.kre: does not open as a data pack$"),
    ("the inactive speech pack cut short",
     lambda: write("speech_en.kre", b"\x01\x02"),
     r"^speech_en\.kre: does not open as a data pack$"),
]


# A pack the program cannot start without: the check ends with it.
MISSING_PACK = [
    ("a required pack missing, and its folder too",
     lambda: os.remove("text.kre"),
     r"^missing-pack: Pack or directory not found: text\.kre \(data/text\)$"),
]


def check(runner, source, folder, faults):
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(source, folder)
    here = os.getcwd()
    os.chdir(folder)
    try:
        for _, plant, _ in faults:
            plant()
    finally:
        os.chdir(here)
    run = subprocess.run([runner, "--check", folder], capture_output=True, text=True, timeout=120,
                         env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
    return run.returncode, run.stdout + run.stderr


def main(runner, loose, packed, scratch):
    TREES.update(loose=loose, packed=packed)
    failures = []
    for name, source in (("loose", loose), ("packed", packed)):
        status, output = check(runner, source, os.path.join(scratch, name), [])
        if status != 0 or not output.rstrip().endswith("no problems"):
            failures.append(f"the sample's {name} tree is not clean ({status}):\n{output}")
        # A clean tree is left as it was: no log, leak report or console history.
        added = set(os.listdir(os.path.join(scratch, name))) - set(os.listdir(source))
        if added:
            failures.append(f"the check of the {name} tree left {sorted(added)} behind")
    damaged = (("damaged-loose", loose, LOOSE_FAULTS), ("damaged-packed", packed, PACKED_FAULTS),
               ("missing-pack", packed, MISSING_PACK))
    for name, source, faults in damaged:
        status, output = check(runner, source, os.path.join(scratch, name), faults)
        if status != 1:
            failures.append(f"{name}: exit status {status}, not 1")
        for fault, _, expected in faults:
            if not re.search(expected, output, re.M):
                failures.append(f"{name}: {fault} is not reported ({expected}) in:\n{output}")
    for failure in failures:
        print(failure)
    if not failures:
        print("data check ok")
    return not failures


if __name__ == "__main__":
    sys.exit(0 if main(*[os.path.abspath(a) for a in sys.argv[1:5]]) else 1)
