-- The sample game: a title screen, then levels larger than the screen where
-- the hero walks to where the mouse is clicked (around trees, pillars and
-- the villagers, on paths the walk map's A* search finds) or with the arrow
-- keys, while villagers wander; everyone passes behind and in front of the
-- scenery by its depth. Zones on the ground answer when the hero steps in:
-- a line of text, a bell, or the way into the other level.
--
-- The program calls Game:Init() and Game:InitGfx() once, then Game:Update()
-- as often as it can; Game:Update does everything: timing, input, logic,
-- drawing. Game.bUpdate = 0 pauses the world, not the editing: paused,
-- nothing walks, thinks or counts time, but the editor's modes still take
-- the mouse and the level is drawn when it may look different. The level
-- editor calls Game:Draw(), Game:NewLevel(), Game:LoadLevel() and
-- Game:SaveLevel().

-- Run again (the editor's live reload), the file keeps the running game's
-- state and only its functions are new.
Game = Game or { bUpdate = 1 }

dofile("Logic/Main/Objects.lua")           -- GObjects, walkers, zones
dofile("Logic/Main/EditorTables.lua")      -- what the object editors choose from
dodirectory("Logic/Processes/AI")          -- AI_<name>: how characters act
dofile("Logic/Main/Levels.lua")            -- Lev, loading and saving levels
dofile("Logic/Main/EditModes.lua")         -- what the editor's modes do
dofile("Data/Text/English/texts.lua")      -- Texts: what the screens say

KEY_TAB, KEY_ENTER, KEY_ESCAPE, KEY_SPACE = 9, 13, 27, 32
KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_DOWN = 37, 38, 39, 40
KEY_M, KEY_R, KEY_S, KEY_V = 77, 82, 83, 86
KEY_F3, KEY_F5 = 114, 116

LOGIC_RATE = 30    -- logic steps per second
SPEED = 3          -- pixels a walker moves in one logic step
SCREEN_W, SCREEN_H = 800, 600
MESSAGE_STEPS = 90 -- how long a zone's text stays

function Game:Init()
  GTimer_Setup(LOGIC_RATE)
  randomseed(2002)
  self.state = "title"     -- "title", then "play"
  self.weather = "none"    -- "none", "rain" or "snow"
  self.tick = 0
  self.effects, self.music = 100, 100
end

function Game:InitGfx()
  self.font = GF_Register("fonts/village.tga", "fonts/village.txt")
  self.rain = GSnd_Load("rain", -1)
  self:LoadLevel(FIRST_LEVEL, 0)
  self.state = "title"
end

function Game:Reload()
  -- The objects go first: the scripts run again make a new GObjects, and a
  -- name still held by an old object would keep the level's own out.
  self:Clear()
  dofile("Logic/Main/Game.lua")
  Game:Init()
  Game:InitGfx()
end

function Game:Clear()
  GObjects:Clear({})
end

function Game:Update()
  local paused = self.bUpdate == 0
  -- Paused, the clock starts afresh each frame: no backlog of steps when
  -- the world runs again.
  if paused then GTimer_Reset() else GTimer_Update() end
  GK_Update()
  GMouse_Update()
  GCon_Update()                  -- Tab opens and closes the console
  if GCon_IsEnabled() == 0 then
    if Editing() then self:EditInput() else self:Input() end
  end
  if not paused then
    for i = 1, GTimer_LogicCount() do self:Step() end
    self.pausedLook = nil
  elseif not self:PausedFrameDue() then
    GControl_PostUpdate()
    return
  end
  self:Render()
  if self.screenshot then        -- F5: the frame just drawn, to buf_NNNN.bmp
    local name = GD_SaveScreen()
    self:Say(name and ("Screenshot " .. name) or "No screenshot: see gsys.log")
    self.screenshot = nil
  end
  GDraw_Flip()
  GControl_PostUpdate()
end

-- Paused, a frame is drawn only when it may look different: the mouse moved
-- or a button changed, a key changed the screen, the console is open, or
-- the editor ran a statement (it sets bEdited). An untouched paused level
-- presents nothing, so the program's loop rests.
function Game:PausedFrameDue()
  local look = format("%d %d %d %s %s", GMouse_GetX(), GMouse_GetY(), GMouse_Press(), self.state, tostring(self.showMap))
  local due = look ~= self.pausedLook or bEdited == 1 or GCon_IsEnabled() == 1 or self.screenshot
  self.pausedLook, bEdited = look, nil
  return due
end

-- The level at Lev.x, Lev.y, shown at once (the editor calls it on scrolling).
function Game:Draw()
  self:Render()
  GDraw_Flip()
end

-- Keys: GK_Key answers 1 just pressed, 2 held, 3 just released.
function Pressed(key) return GK_Key(key) == 1 end
function Held(key) local k = GK_Key(key) return k == 1 or k == 2 end

function Game:Input()
  -- Escape quits, but not while the editor shows the game (bFullScreen 0).
  if Pressed(KEY_ESCAPE) and bFullScreen ~= 0 then KRE_Exit() return end
  if Pressed(KEY_F5) then self.screenshot = 1 end
  if Pressed(KEY_F3) then self.showMap = not self.showMap end
  if self.state == "title" then
    if Pressed(KEY_ENTER) or Pressed(KEY_SPACE) or GMouse_Down() == 1 then self.state = "play" end
    return
  end
  -- Paused, the player's moves wait with the world.
  if self.bUpdate == 0 then return end
  if Pressed(KEY_R) then self:SetWeather("rain") end
  if Pressed(KEY_S) then self:SetWeather("snow") end
  if Pressed(KEY_V) then self:SetVolumes(self.effects - 50, self.music) end
  if Pressed(KEY_M) then self:SetVolumes(self.effects, self.music - 50) end
  local hero = self.hero
  if not hero then return end
  -- A click counts on its press, or on its release when the press was not
  -- seen: a touchpad's short tap may press and release between two frames.
  if GMouse_Down() == 1 then
    WalkTo(hero, MouseInLevel())
    self.pressTaken = 1
  elseif GMouse_LState() == 4 then
    if not self.pressTaken then WalkTo(hero, MouseInLevel()) end
    self.pressTaken = nil
  end
  local dx, dy = 0, 0
  if Held(KEY_LEFT) then dx = dx - 1 end
  if Held(KEY_RIGHT) then dx = dx + 1 end
  if Held(KEY_UP) then dy = dy - 1 end
  if Held(KEY_DOWN) then dy = dy + 1 end
  if dx ~= 0 or dy ~= 0 then
    hero.walking = nil
    local x, y = hero.x + dx * SPEED, hero.y + dy * SPEED
    hero.dir = mod(floor((atan2(dy, dx) + 360 + 22.5) / 45), 8)
    if Walkable(x, y) then
      hero.x, hero.y, hero.stepping = x, y, 1
      GMap_WOUpdate(hero.wo, floor(x), floor(y))
      self:Follow(hero)
    end
  end
end

-- V and M step the effects and the music down by half, then back to full.
function Game:SetVolumes(effects, music)
  if effects < 0 then effects = 100 end
  if music < 0 then music = 100 end
  if effects ~= self.effects then self:Say(format("Effects %d %%", effects)) end
  if music ~= self.music then self:Say(format("Music %d %%", music)) end
  self.effects, self.music = effects, music
  GS_Volume(effects, music)
end

-- A short line of text at the top of the screen for a while.
function Game:Say(text)
  self.message, self.messageSteps = text, MESSAGE_STEPS
end

-- A key turns its weather on, or off again; rain is heard.
function Game:SetWeather(kind)
  if self.weather == kind then kind = "none" end
  if self.weather == "rain" then GSnd_Stop(self.rain) end
  self.weather = kind
  if kind == "rain" then
    GD_RainFX_Set(800, 12, 3)
    GSnd_Vol(self.rain, 60)
    GSnd_Play(self.rain, 1)
  end
end

-- One logic step: everyone walks, zones answer, the weather moves.
function Game:Step()
  self.tick = self.tick + 1
  self:StepMusic()
  if self.state ~= "play" then return end
  for i = 0, GObjects.n - 1 do
    local o = GObjects.elements[i]
    if not o.walking and not Editing() then self:Think(o) end
    StepWalker(o)
    if o.sp then self:Animate(o) end
    o.stepping = nil
  end
  if self.hero and not Editing() then
    self:CheckItems(self.hero)
    self:CheckZones(self.hero)
    if self.hero.walking then self:Follow(self.hero) end
  end
  if self.messageSteps then
    self.messageSteps = self.messageSteps - 1
    if self.messageSteps <= 0 then self.message, self.messageSteps = nil, nil end
  end
  if self.weather == "rain" then GD_RainFX_Update() end
  if self.weather == "snow" then GD_SnowFX_Update() end
end

-- What moves a character of its own accord: its AI script's function
-- (AI_<ai>, from "Logic/Processes/AI/"), else a villager's wandering
-- around its home.
function Game:Think(o)
  local think = type(o.ai) == "string" and getglobal("AI_" .. o.ai)
  if type(think) == "function" then
    think(o)
  elseif o.home and o.range and random(1, 90) == 1 then
    WalkTo(o, o.home.x + random(-o.range, o.range), o.home.y + random(-o.range, o.range))
  end
end

-- The walk's frame; the frames just passed may sound (footsteps), as the
-- sprite's sound kit says.
function Game:Animate(o)
  local frame = 0
  o.moving = o.walking or o.stepping
  if o.moving then
    frame = mod(floor(self.tick / 3), 8)
    local sound = frame ~= o.frame and GFX_AGetSndFX(o.sp, o.walk[o.dir], frame, o.frame or -1, 0)
    if sound then self:PlayAt(sound, o) end
  end
  o.frame = frame
end

-- An effect where something stands: quieter away from the view's middle,
-- panned to its side.
function Game:PlayAt(sound, o)
  local dx, dy = o.x - Lev.x - SCREEN_W / 2, o.y - Lev.y - SCREEN_H / 2
  local volume = floor(50 - sqrt(dx * dx + dy * dy) / 12)
  if volume > 0 then GS_Sound(sound, volume, max(-100, min(100, floor(dx * 100 / (SCREEN_W / 2))))) end
end

-- Zones the hero steps into: their text, their sound, their way out.
function Game:CheckZones(hero)
  for i = 0, GObjects.n - 1 do
    local zone = GObjects.elements[i]
    if zone.area then
      local inside = GArea_IsInside(zone.area, floor(hero.x), floor(hero.y)) == 1
      if inside and not zone.inside then
        zone.inside = 1
        if zone.text then self:Say(zone.text) end
        if zone.sound then GS_Sound(zone.sound, 90, 0) end
        if zone.leadsTo then
          self:LoadLevel(zone.leadsTo, 1)
          self:Follow(self.hero)
          return
        end
      elseif not inside then
        zone.inside = nil
      end
    end
  end
end

-- The view keeps the walker in its middle, inside the level.
function Game:Follow(o)
  Lev.x = max(0, min(Lev._w - SCREEN_W, floor(o.x - SCREEN_W / 2)))
  Lev.y = max(0, min(Lev._h - SCREEN_H, floor(o.y - SCREEN_H / 2)))
end

function Game:Render()
  -- Where the level's picture covers the whole screen, clearing it first
  -- would only cost time.
  if Lev.x < 0 or Lev.y < 0 or Lev.x + SCREEN_W > (self.backgroundW or 0) or Lev.y + SCREEN_H > (self.backgroundH or 0) then
    GD_ClearFrame()
  end
  GD_ClearZBufRect(0, 0, SCREEN_W, SCREEN_H)
  GD_PutBackground(self.background, -floor(Lev.x), -floor(Lev.y), bShowZbuf)
  if self.state == "title" then
    self:CenterText(Texts.title, 180, GDraw_RGB(255, 220, 120))
    self:CenterText(Texts.subtitle, 230, GDraw_RGB(200, 200, 255))
    self:CenterText(Texts.start, 420, GDraw_RGB(255, 255, 255))
  else
    if bEditMap == 1 or self.showMap then GMap_Draw(-floor(Lev.x), -floor(Lev.y), 0) end
    if bShowGrid == 1 then GDraw_DrawGrid() end
    if bEditAS == 1 or self.showMap then self:DrawZones() end
    self:DrawItems()
    self:DrawWalkers()
    self:DrawSelected()
    if self.weather == "rain" then GD_RainFX_Draw() end
    if self.weather == "snow" then GD_SnowFX_Draw() end
    if self.message then self:CenterText(self.message, 40, GDraw_RGB(255, 240, 160)) end
    self:CenterText(Texts.help1, 552, GDraw_RGB(230, 230, 200))
    self:CenterText(Texts.help2, 574, GDraw_RGB(230, 230, 200))
  end
  GDraw_ShowStats()              -- the frame rate
  GCon_Draw()
end

function Game:CenterText(text, y, colour)
  GF_PutXY(self.font, floor((SCREEN_W - GF_TextWidth(self.font, text)) / 2), y, text, colour)
end

-- The object the editor selected, framed in white while an edit mode is on.
function Game:DrawSelected()
  local o = self.selected
  if not o or not Editing() then return end
  if o.area and GArea_GetPCount(o.area) > 0 then return self:FrameZone(o.area) end
  if not o.x then return end
  local x, y = floor(o.x - Lev.x), floor(o.y - Lev.y)
  GDraw_DrawRect(x - 20, y - 76, x + 20, y + 12, 1, 16777215, 0)
end

-- A zone's frame surrounds all its corners, 4 pixels clear of them.
function Game:FrameZone(area)
  local left, top = GArea_GetPoint(area, 0)
  local right, bottom = left, top
  for i = 1, GArea_GetPCount(area) - 1 do
    local x, y = GArea_GetPoint(area, i)
    left, right, top, bottom = min(left, x), max(right, x), min(top, y), max(bottom, y)
  end
  GDraw_DrawRect(floor(left - Lev.x) - 4, floor(top - Lev.y) - 4, floor(right - Lev.x) + 4, floor(bottom - Lev.y) + 4,
                 1, 16777215, 0)
end

-- Zones in yellow, the one the editor adds corners to in red (0x00BBGGRR).
function Game:DrawZones()
  for i = 0, GObjects.n - 1 do
    local o = GObjects.elements[i]
    if o.area then
      local colour = 65535
      if o == self.activeZone then colour = 255 end
      GArea_Draw(o.area, -floor(Lev.x), -floor(Lev.y), colour)
    end
  end
end

-- The walkers nearest the viewer first: their depth planes then keep the
-- farther ones behind them. The scenery hides whoever stands behind it
-- (the scene depth test), whatever the order.
function Game:DrawWalkers()
  local order = {}
  for i = 0, GObjects.n - 1 do
    if GObjects.elements[i].sp then tinsert(order, GObjects.elements[i]) end
  end
  sort(order, function(a, b) return a.y > b.y end)
  GD_EnableSceneZTest(1)
  ZS(1)                          -- one depth unit per pixel, as the scene was made
  for i = 1, getn(order) do
    local w = order[i]
    local animation, frame = w.stand[w.dir], 0
    if w.moving then animation, frame = w.walk[w.dir], w.frame or 0 end
    GFX_PutXYZ(w.sp, floor(w.x - Lev.x), floor(w.y - Lev.y), 0, animation, frame, 1)
  end
  GD_EnableSceneZTest(0)
end
