#!/usr/bin/env python3
"""Every command-line job ends with the engine's services stopped: run each
in a scratch folder of its own and find no leak report ("memleaks.log")
there afterwards, whatever the job's outcome. The zip pack tests, which read
packs without the file manager, are run the same way.

    check_jobs.py KRE_EDIT GSYS_RUN WORK_FOLDER ZIP_TESTS
"""
import os
import shutil
import subprocess
import sys


def scratch(work, name):
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "data", "sound"))
    with open(os.path.join(folder, "data", "sound", "bell.wav"), "wb") as sound:
        sound.write(b"RIFF" + bytes(40))
    os.makedirs(os.path.join(folder, "runtime"), mode=0o700)
    with open(os.path.join(folder, "hello.lua"), "w") as script:
        script.write('print("hello")\n')
    return folder


def main():
    kre_edit, gsys_run, work, zip_tests = sys.argv[1:5]
    # name, command, expected exit status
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
    ]
    failures = []
    for index, (name, command, expected) in enumerate(jobs):
        folder = scratch(work, f"job{index}")
        env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(folder, "runtime"),
                   XDG_CONFIG_HOME=os.path.join(folder, "config"), SDL_AUDIODRIVER="dummy")
        for display in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(display, None)
        done = subprocess.run(command, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True, timeout=300)
        if done.returncode != expected:
            failures.append(f"{name}: exit status {done.returncode}, expected {expected}\n{done.stdout}")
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
