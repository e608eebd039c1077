-- The level's game objects. Each object is one table, held in the global
-- named after it and saved to its own ".scr" file in its level's folder as
-- a statement that adds it again:
--   GObjects:Add({ _name = "monk", _class = "Villager", x = 700, y = 560 })
-- Every object carries _name, _class and _level (the level it belongs to);
-- GObjects.elements lists the level's objects from index 0, in name order.
--
-- The classes, one file each under Logic/Classes/, fill the table Classes:
-- "Hero" (the player, carried into the next level), "Villager" (wanders
-- around its home), "cHuman" (stands where it was put), "Zone" (an area
-- that reacts when the hero steps in: a line of text, a sound, or the way
-- into another level), "cItem" and "cWeapon" (things lying about, heard
-- when the hero steps on them) and "cLevel" (the levels themselves). A
-- class's functions other than Create become methods of its objects.

GObjects = { elements = {}, n = 0, all = { elements = {} } }

WALKER_RADIUS = 24   -- pixels: a walker holds a square of 6 x 6 map cells

Classes = Classes or {}
CLASS_FILES = { "cLevel", "Hero", "Villager", "cHuman", "Zone", "cItem", "cWeapon" }

-- Each class is also the global of its name, as the editor's statements
-- name it ("GObjects:New('tmpx1',cHuman)").
function LinkClass(name)
  local class = Classes[name]
  if type(class) ~= "table" then return end
  class._classname = name
  setglobal(name, class)
end

for i = 1, getn(CLASS_FILES) do
  dofile("Logic/Classes/" .. CLASS_FILES[i] .. ".lua")
  LinkClass(CLASS_FILES[i])
end

-- The class's methods into the table (an object or a level).
function InstallMethods(o, class)
  for name, value in class do
    if type(value) == "function" and name ~= "Create" then o[name] = value end
  end
end

-- Before the object leaves the game: its engine handles go.
function ReleaseObject(o)
  if o.wo then GMap_WODelete(o.wo) o.wo = nil end
  if o.area then GArea_Delete(o.area) o.area = nil end
end

-- Adds the object to the level on screen. An object of that name that is
-- already there keeps its values (the editor runs an object's file again to
-- take up what the file adds); only fields it lacks come from the file.
-- Files written before objects had _class name it in "class".
function GObjects:Add(o)
  if not o._class then o._class, o.class = o.class, nil end
  local class = Classes[o._class or ""]
  if not class or type(o._name) ~= "string" then
    Log("GObjects:Add: an object without a known class or a name was skipped\n")
    return nil
  end
  local live = self:Find(o._name)
  if live then
    -- Loading fills in only what the live object lacks (edits not yet saved
    -- stay); a file the designer saved and the editor reloads brings its values.
    for k, v in o do
      if live[k] == nil or (bFileReload == 1 and k ~= "_class") then live[k] = v end
    end
    return live
  end
  if getglobal(o._name) ~= nil then
    Log("GObjects:Add: the name " .. o._name .. " belongs to the game; the object was skipped\n")
    return nil
  end
  o._level = o._level or (Lev and Lev._name)
  InstallMethods(o, class)
  class:Create(o)
  self.byName = self.byName or {}
  self.byName[o._name] = o
  setglobal(o._name, o)
  -- A level's files add their objects in a row: one index after the last.
  if not self.loading then self:Index() end
  return o
end

-- A new object of a class (its table or its name) in the middle of the
-- view, on the nearest ground; the editor then fills it in and names it.
-- A name the editor used before for a scratch object ("tmpx1") is free again.
function GObjects:New(name, class)
  local className = class
  if type(class) == "table" then className = class._classname end
  if type(name) ~= "string" or not Classes[className or ""] then
    Log("GObjects:New: no object without a name and a known class\n")
    return nil
  end
  if getglobal(name) ~= nil and not self:Find(name) then setglobal(name, nil) end
  local x, y = NearestGround(Lev.x + SCREEN_W / 2, Lev.y + SCREEN_H / 2)
  return self:Add({ _name = name, _class = className, x = x, y = y })
end

-- A class file was run again: its objects take up its functions anew.
function GObjects:ReloadClass(name)
  local class = Classes[name]
  if type(class) ~= "table" then return end
  LinkClass(name)
  for i = 0, self.n - 1 do
    local o = self.elements[i]
    if o._class == name then InstallMethods(o, class) end
  end
end

-- Objects made from a template hold names of other objects and classes;
-- the sample's keep none but their class's methods.
SG = SG or {}
function SG:RestorePointers(o)
  if type(o) == "table" and Classes[o._class or ""] then InstallMethods(o, Classes[o._class]) end
end

-- The centre of the ground cell nearest to (x, y), searched in growing
-- squares of cells; (x, y) itself when there is none near.
function NearestGround(x, y)
  local cx, cy = floor(x / 8), floor(y / 8)
  for r = 0, 40 do
    for dy = -r, r do
      for dx = -r, r do
        if max(abs(dx), abs(dy)) == r then
          local v = GMap_GetPoint(cx + dx, cy + dy)
          if v >= 1 and v <= 9 then return (cx + dx) * 8 + 4, (cy + dy) * 8 + 4 end
        end
      end
    end
  end
  return x, y
end

function GObjects:Find(name)
  return self.byName and name and self.byName[name]
end

-- The object leaves the game, and its global with it.
function GObjects:Remove(name)
  local o = self:Find(name)
  if not o then return end
  ReleaseObject(o)
  self.byName[name] = nil
  if getglobal(name) == o then setglobal(name, nil) end
  if Game.selected == o then Game.selected = nil end
  self:Index()
end

-- Every object but those in keep goes; keep maps names to objects.
function GObjects:Clear(keep)
  for name, o in (self.byName or {}) do
    if not keep[name] then
      ReleaseObject(o)
      if getglobal(name) == o then setglobal(name, nil) end
    end
  end
  self.byName = {}
  for name, o in keep do self.byName[name] = o end
  Game.selected = nil
  self:Index()
end

-- The objects a level change may carry along (name -> object).
function GObjects:Portable()
  local kept = {}
  for name, o in (self.byName or {}) do
    if o.portable == 1 then kept[name] = o end
  end
  return kept
end

-- elements[0 .. n-1] in name order, so the level reads the same each time.
function GObjects:Index()
  local names = {}
  for name, o in (self.byName or {}) do tinsert(names, name) end
  sort(names)
  self.elements = {}
  self.all.elements = {}
  for i = 1, getn(names) do
    self.elements[i - 1] = self.byName[names[i]]
    self.all.elements[i - 1] = self.byName[names[i]]
  end
  self.n = getn(names)
end

-- Each object in name order.
function GObjects:Each(f)
  for i = 0, self.n - 1 do f(self.elements[i]) end
end

-- The object under a point of the view (view pixels): a character whose body
-- covers it, nearest the viewer first, else a thing lying there, else a zone
-- that holds it. "" when none does.
function GObjects:PickXY(x, y)
  local wx, wy = x + Lev.x, y + Lev.y
  local best = nil
  for i = 0, self.n - 1 do
    local o = self.elements[i]
    if o.wo and abs(wx - o.x) <= 16 and wy <= o.y + 6 and wy >= o.y - 70 and (not best or o.y > best.y) then
      best = o
    end
  end
  for i = 0, self.n - 1 do
    local o = self.elements[i]
    if not best and o.item and abs(wx - o.x) <= ITEM_SIZE and abs(wy - o.y) <= ITEM_SIZE then best = o end
  end
  for i = 0, self.n - 1 do
    local o = self.elements[i]
    if not best and o.area and GArea_IsInside(o.area, wx, wy) == 1 then best = o end
  end
  if best then return best._name end
  return ""
end

-- After the level took a new name: the objects belong to it.
function GObjects:OnLevelRename(old, new)
  self:Each(function(o) if o._level == %old then o._level = %new end end)
end

-- The statement that adds the object again, with its saved fields.
function ObjectText(o)
  local class = Classes[o._class]
  if o.area then
    -- Indexed, not with tinsert: that would add a count "n" to the file.
    o.points = {}
    for i = 0, GArea_GetPCount(o.area) - 1 do
      local x, y = GArea_GetPoint(o.area, i)
      o.points[i + 1] = { x, y }
    end
  end
  local fields = {}
  for i = 1, getn(class.saved) do
    local key = class.saved[i]
    if o[key] then fields[key] = o[key] end
  end
  if fields.x then fields.x, fields.y = floor(fields.x), floor(fields.y) end
  return "GObjects:Add(" .. Serialize(fields, class.saved) .. ")\n"
end

-- A value as Lua text, numbers exact. A table lists the keys named in
-- `order` first, in that order, then the rest sorted: the same value always
-- gives the same text, so a file saved again without a change stays the same.
function Serialize(value, order)
  local kind = type(value)
  if kind == "number" then return format("%.14g", value) end
  if kind == "string" then return format("%q", value) end
  if kind ~= "table" then return "nil" end
  local keys, listed, rest, parts = {}, {}, {}, {}
  for i = 1, getn(order or {}) do
    local k = order[i]
    if value[k] ~= nil and not listed[k] then tinsert(keys, k); listed[k] = 1 end
  end
  for k, v in value do
    if not listed[k] then tinsert(rest, k) end
  end
  sort(rest, function(a, b)
    if type(a) == type(b) then return a < b end
    return type(a) == "number"
  end)
  for i = 1, getn(rest) do tinsert(keys, rest[i]) end
  for i = 1, getn(keys) do
    local k = keys[i]
    if type(k) == "number" and k == i then
      tinsert(parts, Serialize(value[k]))
    elseif type(k) == "string" and strfind(k, "^[%a_][%w_]*$") then
      tinsert(parts, k .. " = " .. Serialize(value[k]))
    else
      tinsert(parts, "[" .. Serialize(k) .. "] = " .. Serialize(value[k]))
    end
  end
  local text = "{ "
  for i = 1, getn(parts) do
    if i > 1 then text = text .. ", " end
    text = text .. parts[i]
  end
  return text .. " }"
end

-- A deep copy: tables copied through, everything else as it is.
function clone(value)
  if type(value) ~= "table" then return value end
  local copy = {}
  for k, v in value do copy[k] = clone(v) end
  return copy
end

-- Walkers -------------------------------------------------------------

function StartWalker(o)
  o.sprite = o.sprite or "hero"
  o.dir = 2
  o.stand, o.walk = {}, {}
  o.sp = GFX_Load("animdata/" .. o.sprite .. ".sp8", 1)
  o.loadedSprite = o.sprite
  for d = 0, 7 do
    o.stand[d] = GFX_AFind(o.sp, "Stand_" .. d)
    o.walk[d] = GFX_AFind(o.sp, "Walk_" .. d)
  end
  o.wo = GMap_WONew(WALKER_RADIUS)
  GMap_WOUpdate(o.wo, floor(o.x), floor(o.y))
end

-- Asks the map for a path around obstacles and the other walkers. A spot
-- that cannot be reached gives the way to the nearest cell that can.
function WalkTo(o, x, y)
  GMap_WOFindPath(o.wo, floor(o.x), floor(o.y), floor(x), floor(y))
  o.step = 0
  o.walking = GMap_WOGetPathPoint(o.wo, 0) >= 0 or nil
end

-- One logic step along the path: SPEED pixels toward its next point.
function StepWalker(o)
  if not o.walking then return end
  local tx, ty = GMap_WOGetPathPoint(o.wo, o.step)
  if tx < 0 then o.walking = nil return end
  local dx, dy = tx - o.x, ty - o.y
  local distance = sqrt(dx * dx + dy * dy)
  if distance > 0.01 then
    -- Eight directions, 45 degrees each from east, turning south (atan2 counts degrees).
    o.dir = mod(floor((atan2(dy, dx) + 360 + 22.5) / 45), 8)
  end
  if distance <= SPEED then
    o.x, o.y = tx, ty
    o.step = o.step + 1
  else
    o.x, o.y = o.x + dx / distance * SPEED, o.y + dy / distance * SPEED
  end
  -- Another walker in the way: the engine searched the path anew.
  if GMap_WOUpdate(o.wo, floor(o.x), floor(o.y)) == 1 then o.step = 0 end
end

-- Straight moves for the arrow keys: only onto ground.
function Walkable(x, y)
  local v = GMap_GetFromPix(floor(x), floor(y))
  return (v >= 1 and v <= 9) or nil
end

-- After a walker's fields were edited: its sprite and its place.
function RestoreWalker(o)
  if o.sprite ~= o.loadedSprite then
    local wo = o.wo
    o.wo = nil
    StartWalker(o)
    if wo then GMap_WODelete(wo) end
  end
  o.walking = nil
  GMap_WOUpdate(o.wo, floor(o.x), floor(o.y))
end

-- Things lying about ----------------------------------------------------

ITEM_SIZE = 10       -- pixels from the middle to the edge of a thing

function StartItem(o)
  o.item = 1
  o.colour = o.colour or { 160, 120, 60 }
  o.weight = o.weight or 1
  o.gfxObj = o.gfxObj or ""
  o.sndPick = o.sndPick or ""
  LoadItemPicture(o)
end

-- The picture a thing is drawn with: gfxObj, a file below Data/Graphic/,
-- when it lies there on disk; a box of its colour otherwise.
function LoadItemPicture(o)
  o.picture = nil
  if o.gfxObj == "" then return end
  local find = ff_open("data/graphic/" .. o.gfxObj)
  if find == 0 then return end
  ff_close(find)
  o.picture = GFX_Load(o.gfxObj)
  Game.itemPictures = Game.itemPictures or {}
  Game.itemPictures[o.picture] = 1
end

function Game:DrawItems()
  for i = 0, GObjects.n - 1 do
    local o = GObjects.elements[i]
    if o.item then
      local x, y = floor(o.x - Lev.x), floor(o.y - Lev.y)
      if o.picture then
        GFX_PutXY(o.picture, x, y, 0, 0, 1)
      else
        -- A box of its colour: nested frames (a filled rectangle is always black).
        local c = o.colour
        local colour = GDraw_RGB24(c[1] or 0, c[2] or 0, c[3] or 0)
        for d = 2, ITEM_SIZE, 3 do GDraw_DrawRect(x - d, y - d, x + d, y + d, 3, colour, 0) end
      end
    end
  end
end

-- A thing the hero steps on is heard once (sndPick, a sound below Data/Sound/).
function Game:CheckItems(hero)
  for i = 0, GObjects.n - 1 do
    local o = GObjects.elements[i]
    if o.item then
      local on = abs(hero.x - o.x) <= ITEM_SIZE and abs(hero.y - o.y) <= ITEM_SIZE
      if on and not o.stepped and o.sndPick ~= "" then GS_Sound(o.sndPick, 80, 0) end
      o.stepped = on or nil
    end
  end
end

-- The level editor's object commands ----------------------------------
-- The editor names an object by its global (SelectGO(monk)); a name that
-- names no object arrives as nil and does nothing.

-- The object the editor's tree or view selected; it is framed on screen.
function SelectGO(o)
  if type(o) == "table" and o._name and GObjects:Find(o._name) == o then Game.selected = o else Game.selected = nil end
end

-- A copy of the object's saved fields under the new name, in the level on
-- screen, a little beside the original.
function CloneGO(o, name)
  if type(o) ~= "table" or not Classes[o._class or ""] then
    Log("CloneGO: no object to clone\n")
    return
  end
  if type(name) ~= "string" or getglobal(name) ~= nil then
    Log("CloneGO: the name " .. tostring(name) .. " is taken\n")
    return
  end
  local copy = {}
  local saved = Classes[o._class].saved
  for i = 1, getn(saved) do copy[saved[i]] = clone(o[saved[i]]) end
  if o.area then
    copy.points = {}
    for i = 0, GArea_GetPCount(o.area) - 1 do
      local x, y = GArea_GetPoint(o.area, i)
      tinsert(copy.points, { x + 32, y + 32 })
    end
  end
  if copy.x then copy.x, copy.y = copy.x + 32, copy.y + 32 end
  copy._name, copy._level = name, Lev._name
  return GObjects:Add(copy)
end

function DeleteGO(o)
  if type(o) == "table" and o._name then GObjects:Remove(o._name) end
end

-- The object under a new name. Its file under the old name goes when the
-- object is next saved under the new one.
function RenameGO(o, name)
  if type(o) ~= "table" or GObjects:Find(o._name) ~= o then
    Log("RenameGO: no object to rename\n")
    return
  end
  if type(name) ~= "string" or getglobal(name) ~= nil then
    Log("RenameGO: the name " .. tostring(name) .. " is taken\n")
    return
  end
  local old = o._name
  o.formerNames = o.formerNames or {}
  tinsert(o.formerNames, old)
  GObjects.byName[old] = nil
  setglobal(old, nil)
  o._name = name
  GObjects.byName[name] = o
  setglobal(name, o)
  GObjects:Index()
end

-- Writes the object's file into its level's folder; the files of its former
-- names go once the new one is written (unless another object has taken
-- such a name since). Answers 1 and how many files it wrote, or nil.
function SaveObject(o)
  if type(o) ~= "table" or not Classes[o._class or ""] or not o._level then
    Log("SaveObject: no object to save\n")
    return nil
  end
  local folder = LevelFolder(o._level)
  CreateDir("data")
  CreateDir(LEVELS)
  CreateDir(folder)
  local saved, written = WriteWhole(folder .. o._name .. ".scr", ObjectText(o))
  if not saved then return nil, 0 end
  -- A former name is forgotten once its file was removed: a save into
  -- another folder (the editor's scratch copies) leaves it for the real one.
  local kept = {}
  for i = 1, getn(o.formerNames or {}) do
    local former = o.formerNames[i]
    if not GObjects:Find(former) and not remove(folder .. former .. ".scr") then tinsert(kept, former) end
  end
  o.formerNames = nil
  if getn(kept) > 0 then o.formerNames = kept end
  return 1, written
end

-- Lets go of what editing loaded and no object uses any more: the pictures
-- of things whose gfxObj changed.
function EmptyLevel()
  local used = {}
  GObjects:Each(function(o) if o.picture then %used[o.picture] = 1 end end)
  for picture, _ in (Game.itemPictures or {}) do
    if not used[picture] then GFX_Unload(picture) end
  end
  Game.itemPictures = used
end

-- The object's saved fields, but its name and place, as a template: a file
-- that sets the global tml to them.
function SaveAsTemplate(path, o)
  if type(o) ~= "table" or not Classes[o._class or ""] then
    Log("SaveAsTemplate: no object\n")
    return nil
  end
  local fields = {}
  local saved = Classes[o._class].saved
  for i = 1, getn(saved) do fields[saved[i]] = o[saved[i]] end
  fields._name, fields.x, fields.y, fields.points = nil, nil, nil, nil
  return WriteWhole(path, "tml = " .. Serialize(fields, saved) .. "\n")
end
