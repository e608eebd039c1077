#!/usr/bin/env python3
"""The level editor as a designer uses it, on the real program under a
virtual X display, driven by keys and clicks (xdotool):

open the editor (Ctrl+F12), open the village from the level list, move the
monk with "Objects" on (the title marks the unsaved edit with a star, Ctrl+Z
puts him back and takes the star away, and he is moved again), paint the
walk map with "Map" on in the fifth ground colour, save (Ctrl+S), open the
level again and find both changes; the title names the level. Then clone the barrel from the view's object menu, name the
clone "Keg" in its properties, save, open the level again and find the keg
beside the barrel. Then make a guard from its template in the Logic Scripts
bar, close the character editor with OK, save, and find the guard after
loading the level again. Last, paint across the view and leave it unsaved:
Ctrl+Q asks whether to save it, Escape (Cancel) keeps the program running,
and Discard (Alt+D) closes it.

    drive_editor.py KRE_EDIT SAMPLE_TREE WORK_FOLDER

Runs inside xvfb-run (a 1024 x 768 screen) with a window manager (openbox,
without window decorations), as on a desktop: closed dialogs give the
keyboard back to the frame. The positions of the edit bar's controls are
those of the frame's first start on that screen. The game's own
copy of its main script records, for the test, where the engine's mouse is
and what each loaded level holds.
"""
import os
import re
import shutil
import subprocess
import sys
import time

PROGRAM, TREE, WORK = sys.argv[1:4]

# The edit bar's controls, in screen pixels (the frame fills the screen).
OBJECTS = (12, 125)
MAP = (162, 125)
GROUND_COLOURS = (340, 125)
# The Logic Scripts bar: its first tab, and the first two rows of its tree.
SCRIPT_TABS = (812, 200)
SCRIPT_FIRST_ROW = (850, 228)
SCRIPT_SECOND_ROW = (870, 246)
# The Game Objects bar's filter box, and the console bar's line.
FILTER = (137, 205)
CONSOLE = (540, 699)
# Two points inside the level view, for finding the view's scale.
CALIBRATE = ((300, 300), (700, 500))

HOOK = r'''
-- Test records: the engine's mouse, and what each loaded level holds.
function TestRecord(file, text)
  local f = openfile(file, "a")
  write(f, text)
  closefile(f)
end
local update = Game.Update
function Game:Update()
  %update(self)
  local x, y = GMouse_GetX(), GMouse_GetY()
  if x ~= self.testX or y ~= self.testY then
    self.testX, self.testY = x, y
    TestRecord("mouse.txt", format("%d %d\n", x, y))
  end
end
local load = Game.LoadLevel
function Game:LoadLevel(name, leavePortable)
  %load(self, name, leavePortable)
  local monk, keg, painted = GObjects:Find("monk"), GObjects:Find("Keg"), 0
  for y = 0, GMap_GetH() - 1 do
    for x = 0, GMap_GetW() - 1 do
      if GMap_GetPoint(x, y) == 5 then painted = painted + 1 end
    end
  end
  local kegX, kegY, kegGround = -1, -1, -1
  if keg then kegX, kegY, kegGround = keg.x, keg.y, GMap_GetPoint(floor(keg.x / 8), floor(keg.y / 8)) end
  -- A character made from the guard's template, by its name.
  local made = "-"
  for i = 0, GObjects.n - 1 do
    local o = GObjects.elements[i]
    if o.tml == "guard" and o._name ~= "guard" then made = o._name end
  end
  TestRecord("loads.txt", format("%s %d %d %d %d %d %d %d %s %d\n", name, monk.x, monk.y, painted, Lev.x, Lev.y,
                                 kegX, kegY, made, kegGround))
end
'''


def fail(message):
    # What the screen showed, beside the log, for whoever reads the failure.
    subprocess.run(["import", "-window", "root", os.path.join(WORK, "failure.png")])
    log = os.path.join(WORK, "run.log")
    if os.path.exists(log):
        print(open(log, errors="replace").read())
    print(message)
    sys.exit(1)


def xdo(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True)
    time.sleep(0.4)


def click(at):
    xdo("mousemove", at[0], at[1], "click", 1)


def lines(name):
    path = os.path.join(WORK, name)
    return open(path).read().split("\n")[:-1] if os.path.exists(path) else []


def wait_for(what, test, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        if test():
            return
        time.sleep(0.2)
    fail("waited in vain for " + what)


def drag(grab, drop):
    xdo("mousemove", *grab)
    xdo("mousedown", 1)
    xdo("mousemove", (grab[0] + drop[0]) // 2, (grab[1] + drop[1]) // 2)
    xdo("mousemove", *drop)
    xdo("mouseup", 1)


def title_has(text):
    found = subprocess.run(["xdotool", "search", "--name", text], capture_output=True)
    return found.returncode == 0


def calibrate():
    """The view's scale and where the game's frame starts, from two mouse
    positions as the engine saw them."""
    for at in CALIBRATE:
        xdo("mousemove", at[0], at[1])
    seen = [tuple(map(int, line.split())) for line in lines("mouse.txt")[-2:]]
    if len(seen) != 2 or seen[0] == seen[1]:
        fail("the engine did not follow the mouse over the view: %s" % seen)
    scale = (CALIBRATE[1][0] - CALIBRATE[0][0]) / (seen[1][0] - seen[0][0])
    return scale, CALIBRATE[0][0] - seen[0][0] * scale, CALIBRATE[0][1] - seen[0][1] * scale


def open_village():
    before = len(lines("loads.txt"))
    xdo("key", "ctrl+o")
    # The list's focus mark stands on the first row (the forest); Down
    # selects the village, Return is OK.
    xdo("key", "Down")
    xdo("key", "Return")
    wait_for("the village to load", lambda: len(lines("loads.txt")) > before)
    return lines("loads.txt")[-1].split()


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    shutil.copytree(TREE, WORK)
    # The loose copy of the main script wins over the one in logic.kre.
    os.makedirs(os.path.join(WORK, "Logic/Main"), exist_ok=True)
    script = os.path.join(WORK, "Logic/Main/Game.lua")
    shutil.copy(os.path.join(os.path.dirname(TREE), "sample-tree/Logic/Main/Game.lua"), script)
    with open(script, "a") as f:
        f.write(HOOK)
    os.chdir(WORK)
    os.makedirs("runtime", mode=0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(WORK, "runtime"), XDG_CONFIG_HOME=os.path.join(WORK, "config"),
               XDG_DATA_HOME=os.path.join(WORK, "data-home"))
    manager = subprocess.Popen(["openbox", "--sm-disable", "--config-file",
                                os.path.join(os.path.dirname(os.path.abspath(__file__)), "openbox-rc.xml")],
                               stdout=subprocess.DEVNULL, stderr=open("openbox.log", "w"))
    wait_for("the window manager", lambda: "window id" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout)
    with open("run.log", "w") as log:
        program = subprocess.Popen([PROGRAM, "-window"], env=env, stdout=log, stderr=log)
    try:
        wait_for("the game window", lambda: title_has("Brannok"))
        time.sleep(1)
        xdo("key", "ctrl+F12")
        wait_for("the editor", lambda: title_has("KRE Editor"))
        time.sleep(1)

        click(OBJECTS)
        load = open_village()
        monk = (int(load[1]), int(load[2]))
        if monk != (600, 560):
            fail("the monk stands at %s, not where the village's files put him" % (monk,))
        wait_for("the title with the level", lambda: title_has(r"\[Village\]"))
        lev = (int(load[4]), int(load[5]))

        # The view shows the game's frame at 100 %; Ctrl++ zooms in a step
        # (150 %), Ctrl+0 back to 100 %, and the mouse still lands on the
        # frame's pixels.
        scale, left, top = calibrate()
        if abs(scale - 1) > 0.02:
            fail("the view does not show the frame at 100 %%: scale %.3f" % scale)
        xdo("key", "ctrl+plus")
        zoomed = calibrate()[0]
        if abs(zoomed - 1.5) > 0.03:
            fail("Ctrl++ did not zoom to 150 %%: scale %.3f" % zoomed)
        xdo("key", "ctrl+0")
        scale, left, top = calibrate()
        if abs(scale - 1) > 0.02:
            fail("Ctrl+0 did not give 100 %% back: scale %.3f" % scale)

        def screen(level_x, level_y):
            return round(left + (level_x - lev[0]) * scale), round(top + (level_y - lev[1]) * scale)

        # The monk, picked by his body, dragged 60 pixels right and 40 down:
        # an unsaved edit, taken back by Ctrl+Z, then made again (he is only
        # found where he stood if the undo put him back).
        grab = screen(monk[0], monk[1] - 30)
        drop = screen(monk[0] + 60, monk[1] + 10)
        drag(grab, drop)
        wait_for("the star of an unsaved edit in the title", lambda: title_has(r"\[Village\*\]"))
        xdo("key", "ctrl+z")
        wait_for("Ctrl+Z to take the star away", lambda: title_has(r"\[Village\]"))
        drag(grab, drop)
        wait_for("the star again", lambda: title_has(r"\[Village\*\]"))
        click(OBJECTS)

        # Ground colour 5, then a stroke of the brush over the grass.
        click(GROUND_COLOURS)
        for _ in range(4):
            xdo("key", "Down")
        xdo("key", "Return")
        click(MAP)
        start, end = screen(480, 720), screen(560, 760)
        xdo("mousemove", *start)
        xdo("mousedown", 1)
        xdo("mousemove", *end)
        xdo("mouseup", 1)
        click(MAP)

        xdo("key", "ctrl+s")
        time.sleep(1)
        saved = open("data/levels/Village/monk.scr").read()
        load = open_village()
        moved = (int(load[1]), int(load[2]))
        if moved == monk or not re.search(r"x = %d, y = %d" % moved, saved):
            fail("the monk was not moved and saved: he stands at %s; monk.scr: %s" % (moved, saved))
        if int(load[3]) == 0:
            fail("the painted cells were not saved")
        if not title_has(r"\[Village\]"):
            fail("the title does not name the level")

        # The barrel, picked with the right button: its menu's first entry
        # clones it, and the clone's properties open on its name field.
        lev = (int(load[4]), int(load[5]))
        barrel = (520, 460)
        xdo("mousemove", *screen(*barrel))
        xdo("click", 3)
        xdo("key", "Down")
        xdo("key", "Return")
        time.sleep(1)
        xdo("key", "ctrl+a")
        xdo("type", "Keg")
        xdo("key", "Return")
        time.sleep(1)
        # The closed properties give the keyboard back to the frame.
        xdo("key", "ctrl+s")
        time.sleep(1)
        if not os.path.exists("data/levels/Village/Keg.scr"):
            fail("the renamed clone was not saved: %s" % sorted(os.listdir("data/levels/Village")))
        load = open_village()
        # The clone went to walkable ground in the middle of the view.
        keg = (int(load[6]), int(load[7]))
        if not (1 <= int(load[9]) <= 9 or int(load[9]) == 255) or not (
                lev[0] <= keg[0] < lev[0] + 800 and lev[1] <= keg[1] < lev[1] + 600):
            fail("the keg is not on the ground in view: %s, cell value %s, view from %s" % (keg, load[9], lev))

        # A guard from the template in the Logic Scripts bar: the Templates
        # tab, the cHuman folder, the menu's New Object; the character
        # editor closed with OK; saved, and there again after loading.
        click(SCRIPT_TABS)
        for _ in range(4):
            xdo("key", "Right")
        xdo("mousemove", *SCRIPT_FIRST_ROW)
        xdo("click", "--repeat", 2, 1)
        xdo("mousemove", *SCRIPT_SECOND_ROW)
        xdo("click", 3)
        xdo("key", "Down")
        xdo("key", "Return")
        time.sleep(1)
        subprocess.run(["import", "-window", "root", "human.png"])
        xdo("key", "Return")
        time.sleep(1)
        xdo("key", "ctrl+s")
        time.sleep(1)
        load = open_village()
        made = load[8]
        if not made.startswith("guard_") or not os.path.exists("data/levels/Village/%s.scr" % made):
            fail("no character from the guard's template after loading: %s" % load)
        # The Game Objects filter finds the monk; Down takes the keyboard to
        # him, F2 opens his properties and Escape closes them.
        click(FILTER)
        xdo("type", "monk")
        for key in ("Down", "F2"):
            xdo("key", key)
        wait_for("the monk's properties from F2", lambda: title_has("^Object Properties:$"))
        xdo("key", "Escape")
        wait_for("the properties to close", lambda: not title_has("^Object Properties:$"))
        click(FILTER)
        xdo("key", "ctrl+a", "BackSpace")
        # A statement typed in the console bar runs on Enter.
        click(CONSOLE)
        xdo("type", 'TestRecord("console.txt", "typed")')
        xdo("key", "Return")
        wait_for("the console's statement", lambda: lines("console.txt") == [] and os.path.exists("console.txt"))
        subprocess.run(["import", "-window", "root", "editor.png"])
        # An edit left unsaved: Ctrl+Q (File, Exit) asks about it. The edit:
        # a stroke of the ninth ground colour across the middle of the view.
        lev = (int(load[4]), int(load[5]))
        saved_map = open("data/levels/Village/Village.map", "rb").read()
        click(GROUND_COLOURS)
        for _ in range(4):
            xdo("key", "Down")
        xdo("key", "Return")
        click(MAP)
        drag(screen(lev[0] + 380, lev[1] + 280), screen(lev[0] + 440, lev[1] + 320))
        click(MAP)
        wait_for("the star of the last edit", lambda: title_has(r"\[Village\*\]"))
        xdo("key", "ctrl+q")
        wait_for("the question to save the level", lambda: title_has("^KRE_Edit$"))
        xdo("key", "Escape")
        time.sleep(1)
        if program.poll() is not None:
            fail("Cancel on the question closed the program")
        xdo("key", "ctrl+q")
        wait_for("the question again", lambda: title_has("^KRE_Edit$"))
        xdo("key", "alt+d")
        try:
            program.wait(timeout=20)
        except subprocess.TimeoutExpired:
            fail("the program did not close when the edit was discarded")
        if open("data/levels/Village/Village.map", "rb").read() != saved_map:
            fail("the discarded edit was saved")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        manager.terminate()
        manager.wait()
    if program.returncode != 0:
        fail("the program ended with status %d" % program.returncode)
    if os.path.exists("gsys.log") and os.path.getsize("gsys.log") > 0:
        print(open("gsys.log", errors="replace").read())
        fail("errors were logged")
    if os.path.exists("memleaks.log"):
        print(open("memleaks.log", errors="replace").read())
        fail("blocks were left allocated at exit")
    print("editor ok: the monk moved to %s, %s cells painted, the keg at %s, %s made" % (moved, load[3], keg, made))


main()
