-- The sample game in its built tree, started as the program starts it, played
-- with scripted keys and clicks; its own screenshots (F5) are read back. Then
-- the level editor's part: the mode globals, saving, loading, a new level.
-- Run in a copy of the tree by SampleTest.cmake.

function readfile(name)
  local f = openfile(name, "rb")
  assert(f ~= 0, name .. " is missing")
  local text, line = "", read(f)
  while line do text = text .. line .. "\n" line = read(f) end
  closefile(f)
  return text
end

-- The program's start, in its order.
GD_InitFullScreen(-1, 800, 600, 16)
dofile("Logic/Main/Init.lua")
Init:Initialize()
dofile("Logic/Hasla.lua")
assert(not Hasla, "no password")
Init:OnStart()
dofile("Logic/Main/Game.lua")
Game:Init()
Game:InitGfx()
Init:OnEnd()
assert(Game.background >= 0 and Game.font >= 0, "background and font load")
-- One logic step per update, however fast this machine runs.
GTimer_LogicCount = function() return 1 end

function update(n) for i = 1, (n or 1) do Game:Update() end end
function press(key) RUN_KeyDown(key) update() RUN_KeyUp(key) update(2) end
function screenPoint(x, y) return floor(x - Lev.x), floor(y - Lev.y) end
-- A click at a point of the level, the view first scrolled to it when it is
-- off the screen.
function click(x, y)
  local sx, sy = screenPoint(x, y)
  if sx < 0 or sy < 0 or sx >= 800 or sy >= 600 then Game:Follow({ x = x, y = y }) end
  RUN_MouseMove(screenPoint(x, y))
  RUN_MouseButton(1, "down") update() RUN_MouseButton(1, "up") update()
end
function walkTo(x, y)
  click(x, y)
  local n = 0
  while Game.hero.walking and n < 600 do
    update()
    n = n + 1
    local cell = GMap_GetFromPix(floor(Game.hero.x), floor(Game.hero.y))
    assert(cell >= 1 and cell <= 9, format("the hero walked onto %d at %g,%g", cell, Game.hero.x, Game.hero.y))
  end
  assert(not Game.hero.walking, "the hero never arrived")
  return Game.hero.x, Game.hero.y
end
function near(x, y, tx, ty, d) return abs(x - tx) <= d and abs(y - ty) <= d end
shots = 0
-- F5 saves the frame; the capture is read back.
function screenshot()
  press(116)
  local name = format("buf_%04d.bmp", shots)
  shots = shots + 1
  return readfile(name)
end
function pixel(bmp, x, y)
  local at = 54 + ((599 - y) * 800 + x) * 3
  return strbyte(bmp, at + 3), strbyte(bmp, at + 2), strbyte(bmp, at + 1)
end
function same(a, b, x, y)
  local r1, g1, b1 = pixel(a, x, y)
  local r2, g2, b2 = pixel(b, x, y)
  return r1 == r2 and g1 == g2 and b1 == b2
end
-- The villagers stand still, so that frames can be compared.
function holdVillagers()
  GObjects:Each(function(o) if o.home then o.home, o.walking = nil, nil end end)
end

-- The film of the intro is in the tree and decodes.
local film = GFX_Load("intro.avi")
assert(film >= 0 and GFX_AGetFrmExtent(film, 0, 0) == 320, "the intro film")

-- The title screen over the first level; Enter starts the game.
update(3)
assert(Game.state == "title" and Lev._name == "Village" and Lev._w == 1600 and Lev._h == 1200, "the first level")
assert(GObjects.n == 8 and GObjects.elements[0]._name == "Barrel" and GObjects.elements[1]._name == "Sword",
       "the level's objects, from 0 in name order")
assert(monk == GObjects:Find("monk") and monk._class == "Villager" and monk._level == "Village", "objects are globals")
assert(Lev._class == "cLevel" and Barrel.weight == 40 and guard.kit[2] == "bread", "fields of several kinds")
press(13)
assert(Game.state == "play")

-- The walk's sound kit: a step as the feet touch the ground on frames 2 and 6.
assert(GFX_AGetSndFX(Game.hero.sp, Game.hero.walk[0], 3, 2, 0) == "step", "the hero's footsteps")
assert(GFX_AGetSndFX(Game.hero.sp, Game.hero.walk[0], 2, 1, 0) == nil, "no step on the other frames")

-- A walk around a tree: every step stays on ground and the hero arrives.
local x, y = walkTo(1020, 420)
assert(near(x, y, 1020, 420, 8), format("the hero stopped at %g,%g", x, y))
-- The view follows the hero inside the level.
assert(Lev.x >= 0 and Lev.x <= 800 and abs(Lev.x - (x - 400)) <= 1, "the view follows")

-- The foot of a pillar cannot be reached: the hero goes to the nearest cell.
x, y = walkTo(980, 560)
assert(GMap_GetFromPix(980, 560) == 114, "the pillar's foot is no entry")
assert(near(x, y, 980, 560, 30) and not near(x, y, 980, 560, 4), format("stopped beside the pillar at %g,%g", x, y))

-- The market square answers with its text once the hero steps in.
walkTo(800, 600)
assert(not Game.message, "no text outside the square")
walkTo(800, 500)
assert(Game.message == "THE MARKET SQUARE", "the square's text")

-- Depth: behind the pillar at (700, 700) the hero is hidden, in front of it he shows.
holdVillagers()
walkTo(700, 668)
local px, py = screenPoint(700, 640)
local behind = screenshot()
Game.hero.x = 700 - 200
update()
local away = screenshot()
assert(same(behind, away, px, py), "the pillar hides the hero behind it")
Game.hero.x, Game.hero.y = 700, 730
update()
local front = screenshot()
assert(not same(front, away, px, py + 60), "the hero in front of the pillar shows")

-- F3 shows the walk map and the zones over the level.
press(114)
local map = screenshot()
press(114)
local sx, sy = screenPoint(1000, 560)
local drawn = nil
for dy = 0, 15 do for dx = 0, 15 do
  if not same(map, front, sx + dx, sy + dy) then drawn = 1 end
end end
assert(drawn, "the map is drawn")

-- R starts the rain; S snow; each key again stops it.
press(82)
assert(Game.weather == "rain")
press(83)
assert(Game.weather == "snow")
press(83)
assert(Game.weather == "none")

-- F5, V and M say what they did in a short line on the screen.
assert(Game.message == format("Screenshot buf_%04d.bmp", shots - 1), "F5 names its file: " .. tostring(Game.message))
press(86)
assert(Game.message == "Effects 50 %", "V says the effects' volume")
press(86)
press(86)
assert(Game.message == "Effects 100 %")
press(77)
assert(Game.message == "Music 50 %", "M says the music's volume")
press(77)
press(77)

-- The view follows the hero walked by the arrow keys as it does for clicks.
local startX, startY = Game.hero.x, Game.hero.y
RUN_KeyDown(37) update(40) RUN_KeyUp(37) update()
assert(Game.hero.x < startX, "the left arrow walks the hero")
assert(abs(Lev.x - max(0, min(Lev._w - 800, floor(Game.hero.x - 400)))) <= 1, "the view follows the arrow keys")
-- A touchpad's tap: pressed and released between two frames, it walks him.
RUN_MouseMove(screenPoint(startX, startY))
RUN_MouseButton(1, "down") RUN_MouseButton(1, "up") update()
assert(Game.hero.walking, "a tap walks the hero")
while Game.hero.walking do update() end
Game.hero.x, Game.hero.y = startX, startY
GMap_WOUpdate(Game.hero.wo, floor(startX), floor(startY))

-- The console opens and closes on Tab.
press(9)
assert(GCon_IsEnabled() == 1)
press(9)
assert(GCon_IsEnabled() == 0)

-- The way into the forest: the hero is carried over, the villagers stay.
local hero = Game.hero
local ex, ey = walkTo(1240, 690)
assert(Lev._name == "Forest", format("the zone leads into the forest (hero at %g,%g)", ex, ey))
assert(Game.hero == hero and GObjects:Find("hero") == hero and GObjects:Find("monk") == nil, "only the hero came along")
assert(GObjects:Find("woodcutter"), "the forest's own people")
assert(near(hero.x, hero.y, 800, 850, 1), "at the forest's start")

-- The editor's modes: with Objects on, a drag moves the woodcutter.
holdVillagers()
local woodcutter = GObjects:Find("woodcutter")
Game:Follow(woodcutter)
assert(GObjects:PickXY(screenPoint(woodcutter.x, woodcutter.y - 30)) == "woodcutter", "picking a character")
assert(GObjects:PickXY(screenPoint(400, 300)) == "", "picking empty ground")
bEditObjects = 1
RUN_MouseMove(screenPoint(woodcutter.x, woodcutter.y - 30))
RUN_MouseButton(1, "down") update()
RUN_MouseMove(screenPoint(woodcutter.x - 80, woodcutter.y - 30)) update()
RUN_MouseButton(1, "up") update()
bEditObjects = 0
assert(woodcutter.x == 920 and woodcutter.y == 560, format("the woodcutter was moved to %g,%g", woodcutter.x, woodcutter.y))
-- With Map on, the left button paints a disc of no-entry cells.
bEditMap, mapRad, colMapNW = 1, 2, 105
RUN_KeyDown(17)
RUN_MouseMove(screenPoint(600, 800))
RUN_MouseButton(1, "down") update() RUN_MouseButton(1, "up") update()
RUN_KeyUp(17)
bEditMap = 0
assert(GMap_GetPoint(75, 100) == 105 and GMap_GetPoint(76, 100) == 105 and GMap_GetPoint(77, 100) ~= 105, "a plus painted")
-- With Areas on, a click outside every zone adds a corner to the active one.
local active = Game.activeZone
local corners = GArea_GetPCount(active.area)
bEditAS = 1
click(300, 700)
bEditAS = 0
assert(GArea_GetPCount(active.area) == corners + 1, "a corner added")

-- Saved and loaded again, the level keeps all three edits.
assert(Game:SaveLevel(), "the level saved")
Game:LoadLevel("Forest", 0)
woodcutter = GObjects:Find("woodcutter")
assert(woodcutter.x == 920 and woodcutter.y == 560, "the moved woodcutter was saved")
assert(GMap_GetPoint(75, 100) == 105, "the painted map was saved")
assert(GArea_GetPCount(Game.activeZone.area) == corners + 1, "the added corner was saved")
assert(GObjects:Find("hero") == nil, "without the carried hero the forest has none")
assert(strfind(readfile("data/levels/Forest/Forest.cLevel"), 'Forest.name = "The Forest"', 1, 1), "the name line")
-- Fields in the class's order; saved again without an edit, no file is written.
assert(strfind(readfile("data/levels/Forest/woodcutter.scr"), 'GObjects:Add({ _name = "woodcutter", _class = "Villager", ',
               1, 1), "the class's field order")
local saved, written = Game:SaveLevel()
assert(saved and written == 0, format("a save without edits wrote %s files", tostring(written)))
for i, x in { 930, 920 } do
  woodcutter.x = x
  saved, written = Game:SaveLevel()
  assert(saved and written == 1, format("one moved object, %s files written", tostring(written)))
end

-- The texts of a level that is not on screen, for translators.
ExportTextFromLevel("Village")
assert(strfind(readfile("data/levels/Village/Village.txt"), 'monk = "PEACE BE WITH YOU."', 1, 1), "exported texts")

-- The editor's object commands, on the forest.
local axe = GObjects:Find("Axe")
SelectGO(Axe)
assert(Game.selected == axe, "selected")
SelectGO(nil)
assert(Game.selected == nil, "a name that names no object selects none")
Lev:CenterOn(woodcutter)
assert(Lev.x == 920 - 400 and Lev.y == 560 - 300, format("centred on the woodcutter: %g,%g", Lev.x, Lev.y))
-- A clone beside the original, renamed, edited and saved, comes back as edited.
CloneGO(Axe, "Axe_42")
assert(Axe_42 and Axe_42._name == "Axe_42" and Axe_42._level == "Forest" and Axe_42.x == axe.x + 32, "cloned")
assert(Axe_42.damage == 8 and Axe_42.colour ~= axe.colour and Axe_42.colour[1] == 140, "a copy of the saved fields")
assert(CloneGO(Axe, "woodcutter") == nil and getglobal("woodcutter") == woodcutter, "a clone never takes a name in use")
assert(strfind(readfile("gsys.log"), "CloneGO: the name woodcutter is taken", 1, 1), "the refusal is logged")
remove("gsys.log")
RenameGO(Axe_42, "Hatchet")
assert(Axe_42 == nil and Hatchet._name == "Hatchet" and GObjects:Find("Hatchet") == Hatchet, "renamed")
Hatchet.damage, Hatchet.txtName, Hatchet.kit = 9, "A HATCHET", nil
-- Its file run again (as the editor's Apply does) keeps the edits.
dofile("data/levels/Forest/Axe.scr")
assert(GObjects:Find("Axe") == axe and axe.damage == 8, "an object's file run again keeps the object")
assert(SaveObject(Hatchet), "saved")
EmptyLevel()
-- Renamed and saved, an object's file under its old name goes.
RenameGO(Hatchet, "Cleaver")
assert(Game:SaveLevel(), "the level saved with the renamed hatchet")
assert(ff_open("data/levels/Forest/Hatchet.scr") == 0 and ff_open("data/levels/Forest/Cleaver.scr") ~= 0,
       "the old file went")
-- Deleted, then the level loaded again: the saved clone is back as edited.
DeleteGO(Axe)
assert(Axe == nil and GObjects:Find("Axe") == nil, "deleted")
Game:LoadLevel("Forest", 0)
assert(Cleaver and Cleaver.damage == 9 and Cleaver.txtName == "A HATCHET" and Cleaver.x == axe.x + 32, "the clone is back")
assert(getglobal("Hatchet") == nil and Axe and Axe ~= axe, "by its new name only, beside the original read again")
-- A template of the cleaver: its fields but name and place.
assert(SaveAsTemplate("data/levels/hatchet.tml", Cleaver), "template written")
tml = nil
dofile("data/levels/hatchet.tml")
assert(tml._class == "cWeapon" and tml.damage == 9 and tml.x == nil and tml._name == nil, "the template")
tml = nil

-- A character from a template, as the Logic Scripts bar makes one: on the
-- ground, with the template's values, acting by its AI, saved with the level.
tml = {}
dofile("Logic/Templates/cHuman/guard.tml")
tmpx1 = GObjects:New('tmpx1', getglobal(tml._class))
tmpx1.tml = 'guard'
GenerateFromTML(tmpx1, 'guard')
SG:RestorePointers(tmpx1)
RenameGO(tmpx1, 'guard_7')
tml = {}
tmpx1 = {}
assert(guard_7 and GObjects:Find("guard_7") == guard_7 and guard_7.wo, "the new character is in the level")
local cell = GMap_GetFromPix(floor(guard_7.x), floor(guard_7.y))
assert(cell >= 1 and cell <= 9, "it stands on ground")
assert(tonumber(guard_7.hitpoints) == 30 and guard_7.ai == "guard", "the template's values")
guard_7.x = guard_7.home.x + 100
update(3)
assert(guard_7.walking, "its AI walks it back to its post")
update(60)
guard_7.x, guard_7.y, guard_7.walking = guard_7.home.x, guard_7.home.y, nil
assert(Game:SaveLevel(), "saved with the level")
Game:LoadLevel("Forest", 0)
assert(guard_7 and guard_7.tml == "guard" and tonumber(guard_7.hitpoints) == 30, "and back after loading")
-- A class file run again: its objects take up the class's functions anew.
function Classes.cHuman:Greet() return "hello" end
GObjects:ReloadClass("cHuman")
assert(guard_7:Greet() == "hello", "reloaded class")

-- Reloaded (Edit, Reload), the game starts again on its first level with
-- all of that level's objects, and logs nothing.
Game:Reload()
assert(Lev._name == FIRST_LEVEL and GObjects:Find("monk") == monk and monk.wo, "the level's objects after a reload")
assert(not guard_7, "the other level's objects are gone")

-- A new level: empty, of ground to paint on.
Game:NewLevel()
assert(Lev._name == "Temp_Level" and GObjects.n == 0 and GMap_GetPoint(0, 0) == 1, "a new level")
-- and renamed as the editor renames it
Meadow = clone(Temp_Level)
Meadow._name = "Meadow"
rawset(globals(), "Temp_Level", nil)
GObjects:OnLevelRename("Temp_Level", "Meadow")
Lev = Meadow
assert(Game:SaveLevel(), "the renamed level saved")
Game:LoadLevel("Meadow", 0)
assert(Lev._w == 1600 and GMap_GetPoint(10, 10) == 1, "the new level loads")

-- While the editor shows the game (bFullScreen 0), Escape quits nothing.
bFullScreen = 0
press(27)
bFullScreen = 1
-- Escape ends the game through KRE_Exit; the program then clears the game.
Game:Clear()
print("sample ok")
press(27)
error("Escape did not close the game")
