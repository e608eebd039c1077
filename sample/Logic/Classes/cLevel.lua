-- The levels: Lev is the one on screen. Its methods come from here.
Classes.cLevel = Classes.cLevel or {}

-- The view moves so that the object stands in its middle (as far as the
-- level reaches), and the level is drawn at once.
function Classes.cLevel:CenterOn(o)
  if type(o) ~= "table" then return end
  local x, y = o.x, o.y
  if o.area and GArea_GetPCount(o.area) > 0 then x, y = GArea_GetPoint(o.area, 0) end
  if not x then return end
  self.x = max(0, min(self._w - SCREEN_W, floor(x - SCREEN_W / 2)))
  self.y = max(0, min(self._h - SCREEN_H, floor(y - SCREEN_H / 2)))
  Game:Draw()
end

-- After the level's fields were edited: its picture and its music.
function Classes.cLevel:RestoreData()
  Game.background, Game.backgroundW, Game.backgroundH = GD_LoadBackground(self.background)
  Game:PlayMusic(self.music)
end
