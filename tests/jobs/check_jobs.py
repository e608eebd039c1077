#!/usr/bin/env python3
"""Every command-line job ends with the engine's services stopped: run each
in a scratch folder of its own and find no leak report ("memleaks.log")
there afterwards, whatever the job's outcome. The zip pack tests, which read
packs without the file manager, are run the same way. A job may want files
before it runs, a text in what it prints, and files it leaves. Every job runs
while a game holds the runtime folder's single-instance lock: jobs run
beside a running game; only a second game is refused.

    check_jobs.py KRE_EDIT GSYS_RUN WORK_FOLDER ZIP_TESTS
"""
import fcntl
import os
import shutil
import struct
import subprocess
import sys
import zlib


def png(width, height, pixel):
    """A PNG of 8-bit RGBA pixels; pixel(x, y) gives (r, g, b, a)."""
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def frame(width, height):
    return png(width, height, lambda x, y: (0, 0, 0, 0) if x + y == 0 else (40 * x, 40 * y, 90, 255))


# Frames of two animations; walk_0's two frames differ in size.
FRAMES = {"frames/walk_0_1.png": frame(3, 4), "frames/walk_0_2.png": frame(5, 2), "frames/idle.png": frame(2, 2)}


def scratch(work, name, files):
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "data", "sound"))
    with open(os.path.join(folder, "data", "sound", "bell.wav"), "wb") as sound:
        sound.write(b"RIFF" + bytes(40))
    os.makedirs(os.path.join(folder, "runtime"), mode=0o700)
    with open(os.path.join(folder, "hello.lua"), "w") as script:
        script.write('print("hello")\n')
    for path, content in files.items():
        os.makedirs(os.path.dirname(os.path.join(folder, path)), exist_ok=True)
        with open(os.path.join(folder, path), "wb") as f:
            f.write(content)
    return folder


def main():
    kre_edit, gsys_run, work, zip_tests = sys.argv[1:5]
    sprite = [kre_edit, "-sprite", "frames"]
    inline = "data/graphic/animdata/hero.sp8"
    packed = "data/graphic/animdesc/hero.sp8"
    # name, command, expected exit status, and optionally: files before, a
    # text in the output, files left
    jobs = [
        ("pack", [kre_edit, "-pack", "[sound.kre]", "[data/sound]"], 0),
        ("pack of a missing folder", [kre_edit, "-pack", "[none.kre]", "[data/none]"], 1),
        ("version", [kre_edit, "-ver"], 0),
        ("script", [gsys_run, "hello.lua"], 0),
        ("script that is missing", [gsys_run, "missing.lua"], 1),
        ("script reference", [kre_edit, "-api"], 0),
        ("runner's script reference", [gsys_run, "--api"], 0),
        ("data check of a folder without a game", [gsys_run, "--check"], 1),
        ("zip pack tests", [zip_tests, "--gtest_filter=ZipPackTest.*"], 0),
        ("sprite", sprite + [inline, "--fps", "10", "--offset", "2,-3"], 0, FRAMES,
         f"Wrote {inline}: 2 animations, 3 frames", [inline, "data/graphic/animdata/hero.inf"]),
        ("packed sprite", sprite + [packed, "--key", "ff00ff", "--sound", "walk_0,1,step"], 0, FRAMES,
         f"Wrote {packed}: 2 animations, 3 frames", ["animdata.pck", inline, "data/graphic/animdesc/hero.snd"]),
        ("sprite from a folder without frames", sprite + [inline], 1, {"frames/notes.txt": b"x"},
         "no frame pictures", []),
        ("sprite from a broken picture", sprite + [inline], 1, dict(FRAMES, **{"frames/walk_0_3.png": b"PNG?"}),
         "walk_0_3.png: the picture cannot be read", []),
        ("sprite over an existing one", sprite + [inline], 1, dict(FRAMES, **{inline: b"mine"}),
         "already exists; --replace replaces it", []),
        ("packed sprite over an inline one of its name", sprite + [packed], 1, dict(FRAMES, **{inline: b"mine"}),
         "already exists; --replace replaces it", []),
        ("sprite replacing an existing one", sprite + [inline, "--replace"], 0, dict(FRAMES, **{inline: b"old"}),
         "Wrote", [inline]),
        ("sprite with a bad option", sprite + [inline, "--fps", "fast"], 1, FRAMES, "--fps fast is not understood", []),
        ("sprite without a path", sprite, 1, FRAMES, "a folder of frames and a sprite path are wanted", []),
        ("second game", [kre_edit], 1, {}, "Program is running now.", []),
    ]
    failures = []
    for index, (name, command, expected, *more) in enumerate(jobs):
        files, text, left = more or ({}, "", [])
        folder = scratch(work, f"job{index}", files)
        env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(folder, "runtime"),
                   XDG_CONFIG_HOME=os.path.join(folder, "config"), SDL_AUDIODRIVER="dummy")
        for display in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(display, None)
        with open(os.path.join(folder, "runtime", "Brannok_PreventMap"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            done = subprocess.run(command, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  text=True, timeout=300)
        if done.returncode != expected:
            failures.append(f"{name}: exit status {done.returncode}, expected {expected}\n{done.stdout}")
        if text not in done.stdout:
            failures.append(f"{name}: no \"{text}\" in\n{done.stdout}")
        failures += [f"{name}: left no {path}" for path in left if not os.path.exists(os.path.join(folder, path))]
        report = os.path.join(folder, "memleaks.log")
        if os.path.exists(report):
            with open(report) as leaks:
                failures.append(f"{name}: left memleaks.log\n{leaks.read()}")
    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print("jobs ok")


if __name__ == "__main__":
    main()
