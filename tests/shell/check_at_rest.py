#!/usr/bin/env python3
"""The program at rest: the sample game's title screen, offscreen, for ten
seconds, takes well under half of one core (its process's own CPU time) while
its loop presents at most once per display refresh; with -nolimit the loop
runs uncapped and takes more. A paused game (its update returns at once and
presents nothing) rests as well. All end through their close path on SIGTERM.

    check_at_rest.py KRE_EDIT SAMPLE_LOOSE_TREE WORK_FOLDER
"""
import os
import shutil
import signal
import subprocess
import sys
import time

MEASURE = 10.0  # seconds of the title screen measured
LIMIT = 0.5     # share of one core the capped loop may take; it needs far less

# The game captures its first frame, so the test knows the title is up.
GAME_HOOK = """
local update = Game.Update
function Game:Update()
  %update(self)
  if not self.shown then self.shown = 1 GD_SaveScreen() end
end
"""
# Paused as the editor's Pause pauses it, once the title is up.
PAUSE_HOOK = """
local shown = Game.Update
function Game:Update()
  %shown(self)
  if self.shown then self.bUpdate = 0 end
end
"""


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # utime and stime, the 14th and 15th fields, follow the name.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def title_screen_share(kre_edit, tree, folder, switches, paused=False):
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(tree, folder)
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(folder, "config"),
               QT_QPA_PLATFORM="offscreen", SDL_AUDIODRIVER="dummy")
    with open(os.path.join(folder, "Logic", "Main", "Game.lua"), "a") as game:
        game.write(GAME_HOOK + (PAUSE_HOOK if paused else ""))
    process = subprocess.Popen([kre_edit, "-window"] + switches, cwd=folder, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
    shot = os.path.join(folder, "buf_0000.bmp")
    end = time.monotonic() + 60
    while not os.path.exists(shot) and time.monotonic() < end and process.poll() is None:
        time.sleep(0.1)
    if not os.path.exists(shot):
        process.kill()
        sys.exit(f"{switches}: the title screen never came\n{process.communicate()[0]}")
    time.sleep(1)  # the start's own work settles
    before, started = cpu_seconds(process.pid), time.monotonic()
    time.sleep(MEASURE)
    share = (cpu_seconds(process.pid) - before) / (time.monotonic() - started)
    process.send_signal(signal.SIGTERM)
    try:
        output, _ = process.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        sys.exit(f"{switches}: still running after SIGTERM\n{process.communicate()[0]}")
    if process.returncode != 0:
        sys.exit(f"{switches}: exit status {process.returncode}\n{output}")
    print(f"title screen {' '.join(switches) or '(capped)'}{' paused' if paused else ''}: {share:.1%} of one core")
    return share


def main():
    kre_edit, tree, work = sys.argv[1:4]
    capped = title_screen_share(kre_edit, tree, os.path.join(work, "capped"), [])
    if capped >= LIMIT:
        sys.exit(f"the title screen took {capped:.1%} of one core at rest")
    uncapped = title_screen_share(kre_edit, tree, os.path.join(work, "nolimit"), ["-nolimit"])
    if uncapped <= capped:
        sys.exit(f"-nolimit took {uncapped:.1%}, no more than the capped loop's {capped:.1%}")
    paused = title_screen_share(kre_edit, tree, os.path.join(work, "paused"), [], paused=True)
    if paused >= LIMIT:
        sys.exit(f"the paused game took {paused:.1%} of one core")
    print("at rest ok")


main()
