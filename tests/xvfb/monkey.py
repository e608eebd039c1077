#!/usr/bin/env python3
"""A monkey test of the real program: the level editor on a copy of the
sample game's loose tree, under a virtual X display with a window manager,
driven by a fixed number of random actions: clicks, double clicks, drags and
wheel turns over the level view and the bars, keys alone and with Shift, Ctrl
and Alt, typed text, menu commands, and Escape for the dialogs they open.

    monkey.py KRE_EDIT SAMPLE_TREE WORK_FOLDER ACTIONS [SEED]

Runs inside xvfb-run and starts its own openbox. Passes when the program is
still running after the last action, its standard error holds no sanitizer
report and gsys.log no line of the error brake; then SIGTERM must close it
with status 0. The seed (random when not given) is printed at the start and
in every failure, and the same seed makes the same choices again; each
action is written to actions.log in the work folder as it is sent.

Never sent, because they close the program on purpose: File, Exit (Ctrl+Q,
its menu entry, menu navigation that could reach it) and Escape while no
dialog is active, since the sample game reads Escape in its view and in its
window as "quit". The window manager draws no title bars and binds no keys,
so no close button or Alt+F4 of its own can be hit either.
"""
import ctypes
import ctypes.util
import os
import random
import re
import select
import shutil
import signal
import subprocess
import sys
import time

PROGRAM, TREE, WORK = (os.path.abspath(a) for a in sys.argv[1:4])
COUNT = int(sys.argv[4])
SEED = int(sys.argv[5]) if len(sys.argv) > 5 and sys.argv[5] else random.SystemRandom().randrange(2**32)
HERE = os.path.dirname(os.path.abspath(__file__))

# The menu bar's strip at the top of the frame, in pixels: no click or drag
# starts there (pressing on "File" and releasing over "Exit" would choose it).
MENU_BAR = 24
# A dialog still up after this many actions in it is sent Escape, then
# Return (a question that has no answer for Escape), then left to itself.
DIALOG_PATIENCE = 8
# Seconds the program may take to answer before it counts as hung.
ANSWER_TIME = 120

# Menu commands as keys: a menu by its mnemonic, then an entry by its own
# mnemonic or by Down from the first entry. None can reach File, Exit: the
# File menu is only ever given n, o, s and l (Level Properities and Recent
# Levels share l; Right opens the recent list, 1 its first level).
MENU_COMMANDS = [
    ("New Level", ["alt+f", "n"]),
    ("Open Level", ["alt+f", "o"]),
    ("Save Level", ["alt+f", "s"]),
    ("Level Properties", ["alt+f", "l", "Return"]),
    ("first recent level", ["alt+f", "l", "l", "Right", "1"]),
    ("Run", ["alt+e", "r"]),
    ("Pause", ["alt+e", "p"]),
    ("Reload", ["alt+e", "e"]),
    ("Full Screen", ["alt+e", "f"]),
    ("Edit Toolbar", ["alt+v", "Return"]),
    ("Game Objects", ["alt+v", "Down", "Return"]),
    ("Logic Scripts", ["alt+v", "Down", "Down", "Return"]),
    ("Console", ["alt+v", "Down", "Down", "Down", "Return"]),
    ("Script Monitor", ["alt+u", "s"]),
    ("Data Browser", ["alt+u", "d", "Return"]),
    ("Cache Monitor", ["alt+u", "c"]),
    ("Dialog Editor", ["alt+u", "d", "d", "Return"]),
    ("Sprite Builder", ["alt+u", "b"]),
    ("Script Editor", ["alt+u", "e"]),
    ("Go to Script Error", ["alt+u", "r"]),
    ("About", ["alt+h", "a"]),
]

# Every combination has a key besides its modifiers: Alt pressed alone would
# put the menu bar into keyboard navigation, where letters choose entries.
KEYS = (list("abcdefghijklmnopqrstuvwxyz0123456789")
        + ["space", "Return", "Tab", "BackSpace", "Delete", "Insert", "Home", "End", "Prior", "Next",
           "Left", "Right", "Up", "Down", "minus", "equal", "comma", "period", "semicolon", "apostrophe",
           "bracketleft", "bracketright", "Menu"]
        + ["F%d" % n for n in range(1, 13)])
MODIFIERS = ["", "", "", "shift+", "ctrl+", "ctrl+", "alt+", "ctrl+shift+", "ctrl+alt+", "alt+shift+"]
# Typed text: the game's code page has the Polish letters; no path
# separators, so that a file dialog stays inside the tree.
ALPHABET = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789     _-.,:;=+*()[]{}'\"#%&!?<>ąęłśżźćńóŁŚŻ"

# The bars and tool bars, when floating, are windows of their own.
BARS = re.compile(r"^(Edit Toolbar|Game Objects|Logic Scripts|Console|128|148|152)$")
# Our windows that are not dialogs: the frame, the game's windows, the bars.
# Escape goes to none of them.
NOT_DIALOGS = re.compile(r"KRE Editor|^Brannok|" + BARS.pattern)


class Failure(Exception):
    pass


def run(*args):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, timeout=60).stdout


def xdo(*args):
    """An xdotool command. One that fails (its window just went) is left to
    the next look at the windows."""
    subprocess.run(["xdotool", *[str(a) for a in args]], capture_output=True, timeout=60)


class XEvent(ctypes.Structure):
    # XClientMessageEvent, padded to the size of the XEvent union.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


class Pinger:
    """_NET_WM_PING as a window manager sends it: the program answers from
    its event loop, so an answer means it has read every event sent before;
    a second one that it has also handled them (the first answer may come in
    the same turn of the loop as the events)."""
    CLIENT_MESSAGE, STRUCTURE_NOTIFY, SUBSTRUCTURE_NOTIFY = 33, 1 << 17, 1 << 19

    def __init__(self):
        x = self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XInternAtom.restype = ctypes.c_ulong
        for name in ("XDefaultRootWindow", "XSelectInput", "XInternAtom", "XSendEvent", "XFlush", "XPending",
                     "XNextEvent", "XConnectionNumber", "XCloseDisplay"):
            getattr(x, name).argtypes = [ctypes.c_void_p] + {
                "XSelectInput": [ctypes.c_ulong, ctypes.c_long],
                "XInternAtom": [ctypes.c_char_p, ctypes.c_int],
                "XSendEvent": [ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)],
                "XNextEvent": [ctypes.POINTER(XEvent)],
            }.get(name, [])
        self.display = x.XOpenDisplay(None)
        self.root = x.XDefaultRootWindow(self.display)
        self.protocols = x.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        self.ping_atom = x.XInternAtom(self.display, b"_NET_WM_PING", 0)
        # The answer goes to the root window, for its (sub)structure listeners.
        x.XSelectInput(self.display, self.root, self.STRUCTURE_NOTIFY | self.SUBSTRUCTURE_NOTIFY)
        self.stamp = 0

    def ping(self, window, seconds):
        x = self.x
        self.stamp += 1
        event = XEvent(type=self.CLIENT_MESSAGE, window=int(window), message_type=self.protocols, format=32)
        event.data[0], event.data[1], event.data[2] = self.ping_atom, self.stamp, int(window)
        x.XSendEvent(self.display, int(window), 0, 0, ctypes.byref(event))
        x.XFlush(self.display)
        end = time.time() + seconds
        while True:
            while x.XPending(self.display):
                answer = XEvent()
                x.XNextEvent(self.display, ctypes.byref(answer))
                if (answer.type == self.CLIENT_MESSAGE and answer.message_type == self.protocols
                        and answer.data[0] == self.ping_atom and answer.data[1] == self.stamp):
                    return True
            left = end - time.time()
            if left <= 0:
                return False
            select.select([x.XConnectionNumber(self.display)], [], [], min(left, 0.5))


class Window:
    def __init__(self, wid, info):
        self.id = wid
        name = re.search(r'xwininfo: Window id: \S+ "(.*)"', info)
        self.name = name.group(1) if name else ""

        def number(label):
            found = re.search(label + r":\s+(-?\d+)", info)
            return int(found.group(1)) if found else 0

        self.x, self.y = number("Absolute upper-left X"), number("Absolute upper-left Y")
        self.w, self.h = max(number("Width"), 1), max(number("Height"), 1)
        self.frame = "KRE Editor" in self.name
        self.label = "the frame" if self.frame else "'%s'" % self.name
        # Menus, lists and tips pass by the window manager (so does a bar
        # while it is dragged). Not their window type: a menu shown again may
        # be marked a normal window.
        self.popup = "Override Redirect State: yes" in info and not BARS.search(self.name)

    def covers(self, x, y):
        return self.x <= x < self.x + self.w and self.y <= y < self.y + self.h

    def at(self, fx, fy, top=0):
        """A point inside, as fractions of the width and of the height below `top`."""
        top = min(top, self.h - 1)
        return self.x + min(int(fx * self.w), self.w - 1), self.y + top + min(int(fy * (self.h - top)), self.h - top - 1)


class Monkey:
    def __init__(self, program):
        self.program = program
        self.rng = random.Random(SEED)
        self.log = open("actions.log", "w")
        self.done = 0
        self.dialog_steps = 0
        self.pinger = Pinger()
        self.screen = tuple(map(int, run("xdotool", "getdisplaygeometry").split()))
        self.frame_id = None

    def note(self, text):
        self.log.write("%d %s\n" % (self.done, text))
        self.log.flush()

    def settle(self):
        """Waits until the program has handled everything sent so far."""
        for _ in range(2):
            if not self.pinger.ping(self.frame_id, ANSWER_TIME):
                if self.program.poll() is not None:
                    return
                raise Failure("the program did not answer for %d s" % ANSWER_TIME)
        time.sleep(0.05)

    def look(self):
        """Our mapped windows with the frame among them, and the active one
        if it is ours and also has the keyboard's focus (where XTEST sends
        keys)."""
        for _ in range(10):
            windows = []
            for wid in run("xdotool", "search", "--onlyvisible", "--pid", self.program.pid).split():
                info = run("xwininfo", "-id", wid)
                # A window that went since the search is left out.
                if "Map State: IsViewable" in info:
                    windows.append(Window(wid, info))
            # A window that goes while xdotool searches ends the search early.
            if any(w.frame for w in windows):
                break
            time.sleep(0.2)
        else:
            raise Failure("the editor's frame is gone")
        active = run("xdotool", "getactivewindow").strip()
        focus = run("xdotool", "getwindowfocus", "-f").strip()
        return windows, next((w for w in windows if w.id == active and w.id == focus), None)

    def close_popups(self, windows):
        """A click where none of our windows is (the root window) closes an
        open menu or list without choosing from it; never Escape, which
        would reach the game if the menu had closed meanwhile."""
        popups = [w for w in windows if w.popup]
        if not popups:
            return False
        width, height = self.screen
        spots = [(2, 2), (width - 3, 2), (2, height - 3), (width - 3, height - 3), (width // 2, 2),
                 (width // 2, height - 3), (2, height // 2), (width - 3, height // 2)]
        spot = next((s for s in spots if not any(w.covers(*s) for w in windows)), None)
        if spot is None:
            # Everything covered: the frame's status line, away from the popups.
            frame = next(w for w in windows if w.frame)
            spot = next((s for s in ((frame.x + 40, frame.y + frame.h - 8), (frame.x + frame.w // 2, frame.y + frame.h - 8))
                         if not any(p.covers(*s) for p in popups)), None)
            if spot is None:
                raise Failure("no place to click an open menu away")
        self.note("click %d,%d to close %s" % (spot[0], spot[1], ", ".join(p.label for p in popups)))
        xdo("mousemove", *spot, "click", 1)
        self.settle()
        return True

    def step(self):
        # A fixed count of draws per action, whatever is chosen, so that one
        # seed keeps making the same choices after a state that differs.
        kind, a, b, c, d, e, f = (self.rng.random() for _ in range(7))
        for _ in range(5):
            windows, active = self.look()
            frame = next(w for w in windows if w.frame)
            if not self.close_popups(windows):
                break
        else:
            raise Failure("a menu stays open")
        dialog = active if active and not NOT_DIALOGS.search(active.name) else None
        self.dialog_steps = self.dialog_steps + 1 if dialog else 0
        if active is None:
            # Nothing of ours has the focus (a window closed): the frame takes it.
            self.note("activate the frame")
            xdo("windowactivate", "--sync", frame.id)
        if dialog and self.dialog_steps > DIALOG_PATIENCE + 1:
            # Neither key closed it (a window that is no dialog): the frame
            # takes the focus back and leaves it open.
            self.note("activate the frame, %s stays" % dialog.label)
            xdo("windowactivate", "--sync", frame.id)
            self.dialog_steps = 0
        elif dialog and self.dialog_steps > DIALOG_PATIENCE:
            self.note("key Return in %s" % dialog.label)
            xdo("key", "Return")
        elif dialog and (kind < 0.35 or self.dialog_steps == DIALOG_PATIENCE):
            self.note("key Escape in %s" % dialog.label)
            xdo("key", "Escape")
        elif dialog:
            self.act(kind, a, b, c, d, e, f, dialog, 0, dialog)
        else:
            self.act(kind, a, b, c, d, e, f, frame, MENU_BAR, active or frame)
        self.settle()

    def act(self, kind, a, b, c, d, e, f, area, top, focus):
        """One action: the mouse's in `area` below `top`, keys to `focus`."""
        if kind < 0.30:
            at = area.at(a, b, top)
            button, clicks = (1, 1) if c < 0.6 else (3, 1) if c < 0.85 else (1, 2)
            self.note("click %d x%d at %d,%d in %s" % (button, clicks, *at, area.label))
            xdo("mousemove", *at, "click", "--repeat", clicks, "--delay", 60, button)
        elif kind < 0.45:
            start, end = area.at(a, b, top), area.at(c, d, top)
            button = 1 if e < 0.85 else 3
            self.note("drag %d from %d,%d to %d,%d in %s" % (button, *start, *end, area.label))
            xdo("mousemove", *start, "mousedown", button)
            for step in (1, 2, 3):
                xdo("mousemove", start[0] + (end[0] - start[0]) * step // 3, start[1] + (end[1] - start[1]) * step // 3)
                time.sleep(0.03)
            xdo("mouseup", button)
        elif kind < 0.52:
            at = area.at(a, b, top)
            button, turns = (4 if c < 0.5 else 5), 1 + int(d * 4)
            self.note("wheel %s x%d at %d,%d in %s" % ("up" if button == 4 else "down", turns, *at, area.label))
            xdo("mousemove", *at, "click", "--repeat", turns, "--delay", 30, button)
        elif kind < 0.80:
            combo = MODIFIERS[int(a * len(MODIFIERS))] + KEYS[int(b * len(KEYS))]
            # The program's own close is Ctrl+Q; with Shift too, to be safe.
            if combo.startswith("ctrl+") and combo.endswith("+q"):
                combo = combo[:-1] + "w"
            self.note("key %s in %s" % (combo, focus.label))
            xdo("key", combo)
        elif kind < 0.88:
            text = "".join(ALPHABET[int(x * len(ALPHABET))] for x in (a, b, c, d, e)[:1 + int(f * 5)])
            self.note("type %r in %s" % (text, focus.label))
            xdo("type", "--delay", 40, text)
        elif area.frame:
            name, keys = MENU_COMMANDS[int(a * len(MENU_COMMANDS))]
            self.note("menu %s: %s" % (name, " ".join(keys)))
            xdo("windowactivate", "--sync", area.id)
            # Each key after the program has handled the one before: the
            # menu is open before its entry's key comes.
            for key in keys:
                xdo("key", key)
                self.settle()
        else:
            self.note("no menu: a dialog is up")

    def run(self, started):
        self.frame_id = shown("KRE Editor")[0]
        for self.done in range(1, COUNT + 1):
            self.step()
            if self.program.poll() is not None:
                raise Failure("the program ended (status %d)" % self.program.returncode)
            check_reports()
            if self.done % 500 == 0:
                print("monkey: %d actions in %d s" % (self.done, time.time() - started), flush=True)


def read(name):
    return open(name, errors="replace").read() if os.path.exists(name) else ""


def check_reports():
    report = read("stderr.log")
    found = re.search(r"^.*(ERROR: AddressSanitizer|runtime error:).*$", report, re.M)
    if found:
        raise Failure("the sanitizer reported:\n" + report[found.start():][:20000])
    brake = re.search(r"^.*Too many errors.*$", read("gsys.log"), re.M)
    if brake:
        raise Failure("the error brake tripped:\n" + read("gsys.log")[-6000:])


def wait_for(what, test, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if test():
            return
        time.sleep(0.2)
    raise Failure("waited in vain for " + what)


def shown(name):
    return run("xdotool", "search", "--onlyvisible", "--name", name).split()


def stop(process, seconds):
    """SIGTERM, then the status; None when the process had to be killed."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            return None
    return process.returncode


def drive(program, monkey, started):
    wait_for("the game window", lambda: shown("^Brannok"), 120)
    xdo("windowactivate", "--sync", shown("^Brannok")[0])
    xdo("key", "ctrl+F12")
    wait_for("the editor", lambda: shown("KRE Editor"), 60)
    monkey.run(started)
    check_reports()


def main():
    replay = "seed %d, %d actions" % (SEED, COUNT)
    print("monkey: " + replay, flush=True)
    shutil.rmtree(WORK, ignore_errors=True)
    shutil.copytree(TREE, WORK)
    os.chdir(WORK)
    os.makedirs("runtime", mode=0o700)
    # A text editor that a command starts ends at once.
    env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(WORK, "runtime"), XDG_CONFIG_HOME=os.path.join(WORK, "config"),
               SDL_AUDIODRIVER="dummy", VISUAL="true", EDITOR="true")
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    env.setdefault("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1")
    manager = subprocess.Popen(["openbox", "--sm-disable", "--config-file", os.path.join(HERE, "openbox-rc.xml")],
                               stdout=subprocess.DEVNULL, stderr=open("openbox.log", "w"))
    started = time.time()
    program = None
    try:
        wait_for("the window manager", lambda: "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), 30)
        program = subprocess.Popen([PROGRAM, "-window"], env=env, stdout=open("stdout.log", "w"),
                                   stderr=open("stderr.log", "w"))
        monkey = Monkey(program)
        try:
            drive(program, monkey, started)
        except Failure as failure:
            if program.poll() is None:
                subprocess.run(["import", "-window", "root", "failure.png"])
            stop(program, 60)
            print("".join(open("actions.log").readlines()[-20:]))
            print(read("stderr.log")[-20000:])
            raise Failure("at action %d (the actions are in %s): %s"
                          % (monkey.done, os.path.join(WORK, "actions.log"), failure))
        status = stop(program, 60)
        if status is None:
            raise Failure("the program did not end on SIGTERM")
        check_reports()
        if status != 0:
            raise Failure("the program ended with status %d on SIGTERM" % status)
    except Failure as failure:
        print("monkey failed (%s) %s" % (replay, failure))
        print("replay: make monkey MONKEY_SEED=%d MONKEY_ACTIONS=%d" % (SEED, COUNT))
        sys.exit(1)
    finally:
        if program and program.poll() is None:
            program.kill()
        stop(manager, 10)
    print("monkey ok: %s in %d s; gsys.log holds %d lines" % (replay, time.time() - started, read("gsys.log").count("\n")))


main()
