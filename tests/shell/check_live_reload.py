#!/usr/bin/env python3
"""Live reload in the running program: the sample game runs offscreen in a
window, and every script of its Logic tree is changed on disk in turn, as a
designer's text editor saves it. The game takes each (the program stays up,
whatever a script does when run again) and ends through its close path on
SIGTERM afterwards.

    check_live_reload.py KRE_EDIT SAMPLE_LOOSE_TREE WORK_FOLDER
"""
import os
import shutil
import signal
import subprocess
import sys
import time

# The game captures its first frame, so the test knows the title is up.
from check_at_rest import GAME_HOOK

# Longer than the watcher's settling time, so each change is taken on its own.
SETTLE = 0.6



def main():
    kre_edit, tree, folder = sys.argv[1:4]
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(tree, folder)
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(folder, "config"),
               XDG_DATA_HOME=os.path.join(folder, "data-home"), QT_QPA_PLATFORM="offscreen",
               SDL_AUDIODRIVER="dummy")
    with open(os.path.join(folder, "Logic", "Main", "Game.lua"), "a") as game:
        game.write(GAME_HOOK)
    process = subprocess.Popen([kre_edit, "-window"], cwd=folder, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)

    def fail(text):
        if process.poll() is None:
            process.kill()
        sys.exit(f"{text}\n{process.communicate()[0]}")

    shot = os.path.join(folder, "buf_0000.bmp")
    end = time.monotonic() + 60
    while not os.path.exists(shot) and time.monotonic() < end and process.poll() is None:
        time.sleep(0.1)
    if not os.path.exists(shot):
        fail("the title screen never came")
    scripts = sorted(os.path.join(top, name) for top, _, names in os.walk(os.path.join(folder, "Logic"))
                     for name in names if name.lower().endswith(".lua"))
    if not scripts:
        fail("the sample tree has no scripts under Logic")
    for script in scripts:
        with open(script, "a") as text:
            text.write("\n-- changed\n")
        time.sleep(SETTLE)
        if process.poll() is not None:
            fail(f"the program ended (status {process.returncode}) when {os.path.relpath(script, folder)} changed")
    process.send_signal(signal.SIGTERM)
    try:
        output, _ = process.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        fail("still running after SIGTERM")
    if process.returncode != 0:
        sys.exit(f"exit status {process.returncode}\n{output}")
    print(f"{len(scripts)} scripts reloaded")
    print("live reload ok")


if __name__ == "__main__":
    main()
