#!/usr/bin/env python3
"""Termination signals end the program and the script runner through their
close path: SIGTERM and SIGINT each, exit status 0 within five seconds, and no
leak report left behind; also while the start waits for an answer (a message
box on a missing pack, the password dialog).

    check_signals.py KRE_EDIT GSYS_RUN STARTUP_TREE WORK_FOLDER
"""
import os
import shutil
import signal
import subprocess
import sys
import time

LIMIT = 5.0  # seconds a signalled process may take to end

# The game captures its first frame (so the test knows it runs) and another
# one when its close path clears the game.
GAME_HOOK = """
local update = Game.Update
function Game:Update()
  %update(self)
  if not self.shown then self.shown = 1 GD_SaveScreen() end
end
local clear = Game.Clear
function Game:Clear()
  %clear(self)
  GD_SaveScreen()
end
"""

# Runs until something ends it.
ENDLESS = "local n = 0\nwhile 1 do n = n + 1 end\n"
# One call of the C library that backtracks for minutes: no instruction runs
# meanwhile that could look at the signal. Protected, in case the match is
# refused as too costly: the loop then goes on between calls.
STUCK = 'while 1 do call(strfind, { strrep("a", 40), strrep("a*", 40) .. "b" }, "x") end\n'


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(folder, "config"),
               QT_QPA_PLATFORM="offscreen", SDL_AUDIODRIVER="dummy")
    return env


def wait_for(path, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if os.path.exists(path):
            return True
        time.sleep(0.05)
    return False


def ends_cleanly(process, folder, what, sig):
    process.send_signal(sig)
    try:
        output, _ = process.communicate(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        process.kill()
        output, _ = process.communicate()
        return f"{what}: still running {LIMIT} s after {sig.name}\n{output}"
    if process.returncode != 0:
        return f"{what}: exit status {process.returncode} after {sig.name}\n{output}"
    if os.path.exists(os.path.join(folder, "memleaks.log")):
        return f"{what}: left memleaks.log after {sig.name}"
    return None


def program(kre_edit, tree, work, sig):
    folder = os.path.join(work, "program-" + sig.name)
    env = fresh(folder)
    shutil.copytree(tree, folder, dirs_exist_ok=True)
    with open(os.path.join(folder, "Logic", "Main", "Game.lua"), "a") as game:
        game.write(GAME_HOOK)
    process = subprocess.Popen([kre_edit, "-window"], cwd=folder, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
    if not wait_for(os.path.join(folder, "buf_0000.bmp"), 30):
        process.kill()
        return f"the program never drew a frame\n{process.communicate()[0]}"
    failure = ends_cleanly(process, folder, "the program", sig)
    if failure is None and not os.path.exists(os.path.join(folder, "buf_0001.bmp")):
        failure = f"the program ended on {sig.name} without clearing the game"
    return failure


def waiting_start(kre_edit, tree, work, what, change):
    """The start waits in a modal window that `change` brings about."""
    folder = os.path.join(work, "waiting-" + what.replace(" ", "-"))
    env = fresh(folder)
    shutil.copytree(tree, folder, dirs_exist_ok=True)
    change(folder)
    process = subprocess.Popen([kre_edit, "-window"], cwd=folder, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
    time.sleep(3.0)
    if process.poll() is not None:
        return f"{what}: the program did not wait: {process.returncode}\n{process.communicate()[0]}"
    return ends_cleanly(process, folder, what, signal.SIGTERM)


def without_sound(folder):
    shutil.rmtree(os.path.join(folder, "Data", "Sound"))


def with_password(folder):
    with open(os.path.join(folder, "Logic", "Hasla.lua"), "w") as passwords:
        passwords.write("Hasla = 1\nfunction CzyPoprawneHaslo(text) _access = 1 end\n")


def runner(gsys_run, work, sig, text=ENDLESS, name="runner"):
    folder = os.path.join(work, name + "-" + sig.name)
    env = fresh(folder)
    script = os.path.join(folder, "endless.lua")
    with open(script, "w") as endless:
        endless.write(text)
    process = subprocess.Popen([gsys_run, "--data", folder, script], cwd=folder, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    time.sleep(1.0)
    if process.poll() is not None:
        return f"the runner ended by itself: {process.returncode}\n{process.communicate()[0]}"
    return ends_cleanly(process, folder, "the " + name, sig)


def main():
    kre_edit, gsys_run, tree, work = sys.argv[1:5]
    failures = []
    for sig in (signal.SIGTERM, signal.SIGINT):
        failures += [f for f in (program(kre_edit, tree, work, sig), runner(gsys_run, work, sig)) if f]
    failures += [f for f in (waiting_start(kre_edit, tree, work, "message box of a missing pack", without_sound),
                             waiting_start(kre_edit, tree, work, "password dialog", with_password),
                             runner(gsys_run, work, signal.SIGTERM, STUCK, "runner inside a C call")) if f]
    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print("signals ok")


if __name__ == "__main__":
    main()
