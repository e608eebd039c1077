#!/usr/bin/env python3
"""make package: the Debian package's contents, its dependencies and lintian.

CPack builds the package from the build folder into a scratch folder; it
holds the installed files under /usr, declares the shared libraries the
programs link (found by dpkg-shlibdeps) and the Qt plugin and font loaded
at run time; lintian, when installed, finds no error (its warnings and
notes are printed, not failed on).
Usage: check_package.py <build folder> <scratch folder>
"""
import glob
import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
from check_install import EXPECTED  # noqa: E402

# FFmpeg's libraries are loaded when a film opens, so only the package's own
# list names them; any major version.
DEPENDS = ["libqt6widgets6", "liblua5.1-0", "libsdl2-2.0-0", "qt6-qpa-plugins", "fonts-dejavu-core",
           "libavutil", "libavcodec", "libavformat", "libswscale", "libswresample"]


def build_package(build, scratch):
    shutil.rmtree(scratch, ignore_errors=True)
    run = subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", scratch],
                         capture_output=True, text=True, timeout=600)
    packages = glob.glob(os.path.join(scratch, "*.deb"))
    if run.returncode != 0 or len(packages) != 1:
        sys.exit(f"cpack made no package ({run.returncode}):\n{run.stdout}{run.stderr}")
    return packages[0]


def contents(package):
    listing = subprocess.run(["dpkg-deb", "-c", package], capture_output=True, text=True, check=True).stdout
    return {line.split()[-1].removeprefix("./usr/") for line in listing.splitlines() if not line.endswith("/")}


def lintian(package):
    if not shutil.which("lintian"):
        print("lintian is not installed: the package is not checked by it")
        return []
    run = subprocess.run(["lintian", "--info", "--display-info", package], capture_output=True, text=True)
    tags = [line for line in run.stdout.splitlines() if line[:2] in ("E:", "W:", "I:")]
    for tag in tags:
        print("lintian:", tag)
    return [f"lintian: {tag}" for tag in tags if tag.startswith("E:")]


def main(build, scratch):
    package = build_package(os.path.abspath(build), os.path.abspath(scratch))
    files = contents(package)
    problems = [f"not in the package: /usr/{path}" for path in sorted(EXPECTED - files)]
    problems += [f"in the package unexpectedly: /usr/{path}" for path in sorted(files - EXPECTED)]
    depends = subprocess.run(["dpkg-deb", "-f", package, "Depends"], capture_output=True, text=True).stdout
    problems += [f"the package does not depend on {name}: {depends}" for name in DEPENDS if name not in depends]
    problems += lintian(package)
    for problem in problems:
        print(problem)
    if not problems:
        print(f"package ok: {os.path.basename(package)}, {os.path.getsize(package)} bytes")
    return not problems


if __name__ == "__main__":
    sys.exit(0 if main(*sys.argv[1:3]) else 1)
