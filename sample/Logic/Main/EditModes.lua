-- What the level editor's buttons switch on. The editor sets these globals;
-- the game reads the mouse under them:
--   bEditObjects  a left drag moves the character or item under the cursor
--   bEditAS       a left click near a corner of a zone drags it; inside a
--                 zone makes that zone the active one; elsewhere adds a
--                 corner to the active zone
--   bEditMap      the left button paints the walk map with a disc of mapRad
--                 cells: colour colMapW, or with Ctrl (or bEditMapInv = 1)
--                 the no-entry colour colMapNW
--   bShowGrid     the editor's ground grid is drawn over the level
--   bShowZbuf     the level's depth picture is shown instead of its colours

bEditObjects, bEditAS, bEditMap, bEditMapInv = 0, 0, 0, 0
mapRad, colMapW, colMapNW = 1, 1, 101
bShowGrid, bShowZbuf = 0, 0

KEY_CTRL = 17

-- The walk map's colours: ground 1 to 9, then no entry (0 and 100) and the
-- obstacle heights 101 to 132, lighter the higher.
MapColGround = {
  { 86, 140, 60 }, { 165, 155, 135 }, { 70, 120, 50 }, { 120, 100, 60 }, { 200, 190, 120 },
  { 60, 150, 140 }, { 150, 90, 160 }, { 200, 120, 60 }, { 230, 230, 230 },
}
MapColNoEntry = { { 20, 20, 40 } }
for k = 2, 33 do MapColNoEntry[k] = { 120 + k * 4, 40 + k * 2, 40 } end

function Editing()
  return bEditObjects == 1 or bEditAS == 1 or bEditMap == 1
end

-- The mouse in level pixels.
function MouseInLevel()
  return GMouse_GetX() + Lev.x, GMouse_GetY() + Lev.y
end

function Game:EditInput()
  if bEditMap == 1 then self:PaintMap() end
  if bEditObjects == 1 then self:DragObject() end
  if bEditAS == 1 then self:EditZones() end
end

function Game:PaintMap()
  if GMouse_Press() ~= 1 then return end
  local x, y = MouseInLevel()
  local colour = colMapW
  if bEditMapInv == 1 or GK_Key(KEY_CTRL) ~= 0 then colour = colMapNW end
  GMap_MarkRad(floor(x / 8), floor(y / 8), max(mapRad, 1), colour)
end

function Game:DragObject()
  local x, y = MouseInLevel()
  if GMouse_Down() == 1 then
    -- Grabbed where the button went down: a character or an item, not a zone.
    local px, py = GMouse_GetPressX(), GMouse_GetPressY()
    self.dragged = GObjects:Find(GObjects:PickXY(px, py))
    if self.dragged and not (self.dragged.wo or self.dragged.item) then self.dragged = nil end
    if self.dragged then self.dragX, self.dragY = self.dragged.x - px - Lev.x, self.dragged.y - py - Lev.y end
  end
  local o = self.dragged
  if not o then return end
  -- Placed on whole pixels, whatever fraction the walk had left.
  o.x, o.y, o.walking = floor(x + self.dragX + 0.5), floor(y + self.dragY + 0.5), nil
  if o.home then o.home.x, o.home.y = o.x, o.y end
  if o.wo then GMap_WOUpdate(o.wo, floor(o.x), floor(o.y)) end
  if GMouse_Press() ~= 1 then self.dragged = nil end
end

-- The corner under the cursor of any zone, as zone and index.
function ZoneCornerAt(x, y)
  for i = 0, GObjects.n - 1 do
    local o = GObjects.elements[i]
    if o.area then
      local corner = GArea_FindPoint(o.area, x, y)
      if corner >= 0 then return o, corner end
    end
  end
end

-- A press acts where the button went down: a quick press and drag has
-- moved on by the frame that sees the press.
function Game:EditZones()
  local x, y = MouseInLevel()
  if GMouse_Down() == 1 then
    local px, py = GMouse_GetPressX() + Lev.x, GMouse_GetPressY() + Lev.y
    local zone, corner = ZoneCornerAt(floor(px), floor(py))
    if zone then
      self.dragZone, self.dragCorner, self.activeZone = zone, corner, zone
    else
      local picked = GObjects:Find(GObjects:PickXY(GMouse_GetPressX(), GMouse_GetPressY()))
      if picked and picked.area then
        self.activeZone = picked
      elseif self.activeZone and self.activeZone.area then
        self.dragZone, self.activeZone = self.activeZone, self.activeZone
        self.dragCorner = GArea_AddPoint(self.activeZone.area, floor(px), floor(py))
      end
    end
  end
  if self.dragZone and GMouse_Press() == 1 then
    GArea_SetPoint(self.dragZone.area, self.dragCorner, floor(x), floor(y))
  elseif GMouse_Press() ~= 1 then
    self.dragZone = nil
  end
end

-- The zone new corners go to: the one last clicked, else the level's first.
function Game:FirstZone()
  for i = 0, GObjects.n - 1 do
    if GObjects.elements[i].area then return GObjects.elements[i] end
  end
end
