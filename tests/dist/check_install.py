#!/usr/bin/env python3
"""The install into a scratch DESTDIR, and the programs' help.

cmake --install puts every expected file under the prefix and nothing
else; the desktop entry and the AppStream metadata pass their validators
when those are installed; each program's --help lists its switches, and its
manual page (made from that text) does too.
Usage: check_install.py <build folder> <scratch folder>
"""
import gzip
import os
import shutil
import subprocess
import sys

PREFIX = "/usr/local"
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
EXPECTED = {
    "bin/KRE_Edit", "bin/gsys-run",
    "share/applications/KRE_Edit.desktop",
    "share/metainfo/com.tarnwell.KRE_Edit.metainfo.xml",
    "share/icons/hicolor/scalable/apps/KRE_Edit.svg",
    "share/man/man1/KRE_Edit.1.gz", "share/man/man1/gsys-run.1.gz",
    "share/doc/kre-edit/README.md", "share/doc/kre-edit/scripting.md",
    "share/doc/kre-edit/copyright", "share/doc/kre-edit/changelog.gz",
} | {f"share/icons/hicolor/{n}x{n}/apps/KRE_Edit.png" for n in ICON_SIZES}
SWITCHES = {
    "KRE_Edit": ["-window", "-f", "-ver", "-pack", "-api", "-contract", "-nolimit", "-sprite", "--help"],
    "gsys-run": ["--data", "--check", "--api", "--help"],
}
ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen", SDL_AUDIODRIVER="dummy")


def installed(build, destdir):
    shutil.rmtree(destdir, ignore_errors=True)
    subprocess.run(["cmake", "--install", build, "--prefix", PREFIX], check=True, capture_output=True,
                   env=dict(ENV, DESTDIR=destdir))
    root = destdir + PREFIX
    return root, {os.path.relpath(os.path.join(folder, name), root)
                  for folder, _, names in os.walk(root) for name in names}


def validators(root):
    problems = []
    checks = [("desktop-file-validate", "share/applications/KRE_Edit.desktop"),
              ("appstreamcli", "share/metainfo/com.tarnwell.KRE_Edit.metainfo.xml")]
    for tool, path in checks:
        if not shutil.which(tool):
            print(f"{tool} is not installed: {path} is not validated")
            continue
        command = [tool, os.path.join(root, path)]
        if tool == "appstreamcli":
            command[1:1] = ["validate", "--no-net", "--strict"]
        run = subprocess.run(command, capture_output=True, text=True)
        # The desktop entry's two main categories (Development;Game) earn a hint only.
        errors = [line for line in (run.stdout + run.stderr).splitlines() if " error: " in line]
        if run.returncode != 0 or errors:
            problems.append(f"{tool} refuses {path}:\n{run.stdout}{run.stderr}")
    return problems


def helps(root):
    problems = []
    for program, switches in SWITCHES.items():
        run = subprocess.run([os.path.join(root, "bin", program), "--help"], capture_output=True, text=True,
                             env=ENV, timeout=60)
        with gzip.open(os.path.join(root, "share/man/man1", program + ".1.gz"), "rt") as f:
            page = f.read().replace("\\-", "-")
        if run.returncode != 0:
            problems.append(f"{program} --help ends with {run.returncode}")
        for switch in switches:
            if switch not in run.stdout.split():
                problems.append(f"{program} --help does not list {switch}")
            if switch not in page:
                problems.append(f"the manual page of {program} does not list {switch}")
    return problems


def main(build, scratch):
    root, files = installed(os.path.abspath(build), os.path.join(os.path.abspath(scratch), "destdir"))
    problems = [f"not installed: {path}" for path in sorted(EXPECTED - files)]
    problems += [f"installed unexpectedly: {path}" for path in sorted(files - EXPECTED)]
    problems += validators(root)
    problems += helps(root)
    for problem in problems:
        print(problem)
    if not problems:
        print("install ok")
    return not problems


if __name__ == "__main__":
    sys.exit(0 if main(*sys.argv[1:3]) else 1)
