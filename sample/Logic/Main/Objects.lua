-- The level's game objects. Each object is one table, saved to its own
-- ".scr" file in the level's folder as a statement that adds it again:
--   GObjects:Add({ _name = "monk", class = "Villager", x = 700, y = 560 })
-- GObjects.elements lists the level's objects from index 0, in name order.
--
-- Classes: "Hero" (the player, carried into the next level), "Villager"
-- (wanders around its home) and "Zone" (an area that reacts when the hero
-- steps in: a line of text, a sound, or the way into another level).

GObjects = { elements = {}, n = 0, all = { elements = {} } }

WALKER_RADIUS = 24   -- pixels: a walker holds a square of 6 x 6 map cells

Classes = {}

-- Fields written to the object's file; the rest is the running game's.
Classes.Hero = { saved = { "_name", "class", "sprite", "x", "y", "portable", "text" } }
Classes.Villager = { saved = { "_name", "class", "sprite", "x", "y", "range", "text" } }
Classes.Zone = { saved = { "_name", "class", "points", "text", "sound", "leadsTo" } }

function Classes.Hero:Create(o)
  o.portable = o.portable or 1
  StartWalker(o)
end

function Classes.Villager:Create(o)
  o.range = o.range or 60
  o.home = { x = o.x, y = o.y }
  StartWalker(o)
end

function Classes.Zone:Create(o)
  o.points = o.points or {}
  o.area = GArea_New()
  for i = 1, getn(o.points) do GArea_AddPoint(o.area, o.points[i][1], o.points[i][2]) end
end

-- Before the object leaves the game: its engine handles go.
function ReleaseObject(o)
  if o.wo then GMap_WODelete(o.wo) o.wo = nil end
  if o.area then GArea_Delete(o.area) o.area = nil end
end

function GObjects:Add(o)
  local class = Classes[o.class]
  if not class or not o._name then
    Log("GObjects:Add: an object without a known class or a name was skipped\n")
    return nil
  end
  self:Remove(o._name)
  o.level = Lev and Lev._name
  class:Create(o)
  self.byName = self.byName or {}
  self.byName[o._name] = o
  self:Index()
  return o
end

function GObjects:Find(name)
  return self.byName and self.byName[name]
end

function GObjects:Remove(name)
  local o = self:Find(name)
  if not o then return end
  ReleaseObject(o)
  self.byName[name] = nil
  self:Index()
end

-- Every object but those in keep goes; keep maps names to objects.
function GObjects:Clear(keep)
  for name, o in (self.byName or {}) do
    if not keep[name] then ReleaseObject(o) end
  end
  self.byName = {}
  for name, o in keep do self.byName[name] = o end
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
-- covers it, nearest the viewer first, else a zone that holds it. "" when
-- none does.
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
    if not best and o.area and GArea_IsInside(o.area, wx, wy) == 1 then best = o end
  end
  if best then return best._name end
  return ""
end

-- After the level took a new name: the objects belong to it.
function GObjects:OnLevelRename(old, new)
  self:Each(function(o) if o.level == %old then o.level = %new end end)
end

-- The statement that adds the object again, with its saved fields.
function ObjectText(o)
  local class = Classes[o.class]
  if o.area then
    o.points = {}
    for i = 0, GArea_GetPCount(o.area) - 1 do
      local x, y = GArea_GetPoint(o.area, i)
      tinsert(o.points, { x, y })
    end
  end
  local fields = {}
  for i = 1, getn(class.saved) do
    local key = class.saved[i]
    if o[key] then fields[key] = o[key] end
  end
  if fields.x then fields.x, fields.y = floor(fields.x), floor(fields.y) end
  return "GObjects:Add(" .. Serialize(fields) .. ")\n"
end

-- A value as Lua text: tables with their keys sorted, numbers exact.
function Serialize(value)
  local kind = type(value)
  if kind == "number" then return format("%.14g", value) end
  if kind == "string" then return format("%q", value) end
  if kind ~= "table" then return "nil" end
  local keys, parts = {}, {}
  for k, v in value do tinsert(keys, k) end
  sort(keys, function(a, b)
    if type(a) == type(b) then return a < b end
    return type(a) == "number"
  end)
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
