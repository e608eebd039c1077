-- The sample game: a title screen, then a village scene where the hero walks
-- to where the mouse is clicked (or with the arrow keys) while two villagers
-- wander; everyone passes behind and in front of the scenery by its depth.
--
-- The program calls Game:Init() and Game:InitGfx() once, then Game:Update()
-- as often as it can; Game:Update does everything: timing, input, logic,
-- drawing. Game.bUpdate = 0 pauses the game.

dofile("Data/Levels/Village/layout.lua")   -- Layout: floor, obstacles, people
dofile("Data/Text/English/texts.lua")      -- Texts: what the screens say

Game = { bUpdate = 1 }

KEY_TAB, KEY_ENTER, KEY_ESCAPE, KEY_SPACE = 9, 13, 27, 32
KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_DOWN = 37, 38, 39, 40
KEY_R, KEY_S, KEY_F5 = 82, 83, 116

LOGIC_RATE = 30    -- logic steps per second
SPEED = 3          -- pixels a walker moves in one logic step
SCREEN_W, SCREEN_H = 800, 600

function Game:Init()
  GTimer_Setup(LOGIC_RATE)
  randomseed(2002)
  self.state = "title"     -- "title", then "play"
  self.weather = "none"    -- "none", "rain" or "snow"
  self.tick = 0
end

function Game:InitGfx()
  self.font = GF_Register("fonts/village.tga", "fonts/village.txt")
  self.background = GD_LoadBackground("data/graphic/village.bgz")
  self.hero = NewWalker("hero", Layout.hero.x, Layout.hero.y)
  self.people = { self.hero }
  for i = 1, getn(Layout.people) do
    local p = Layout.people[i]
    local walker = NewWalker(p.sprite, p.x, p.y)
    walker.home = p
    tinsert(self.people, walker)
  end
end

function Game:Reload()
  dofile("Logic/Main/Game.lua")
  Game:Init()
  Game:InitGfx()
end

function Game:Clear()
  self.people = {}
end

function Game:Update()
  if self.bUpdate == 0 then return end
  GTimer_Update()
  GK_Update()
  GMouse_Update()
  GCon_Update()                  -- Tab opens and closes the console
  if GCon_IsEnabled() == 0 then self:Input() end
  for i = 1, GTimer_LogicCount() do self:Step() end
  self:Draw()
  if self.screenshot then        -- F5: the frame just drawn, to buf_NNNN.bmp
    GD_SaveScreen()
    self.screenshot = nil
  end
  GDraw_Flip()
  GControl_PostUpdate()
end

-- Keys: GK_Key answers 1 just pressed, 2 held, 3 just released.
function Pressed(key) return GK_Key(key) == 1 end
function Held(key) local k = GK_Key(key) return k == 1 or k == 2 end

function Game:Input()
  if Pressed(KEY_ESCAPE) then KRE_Exit() return end
  if Pressed(KEY_F5) then self.screenshot = 1 end
  if self.state == "title" then
    if Pressed(KEY_ENTER) or Pressed(KEY_SPACE) or GMouse_Down() == 1 then self.state = "play" self.waitRelease = 1 end
    return
  end
  if Pressed(KEY_R) then self:SetWeather("rain") end
  if Pressed(KEY_S) then self:SetWeather("snow") end
  -- The click that closed the title does not walk.
  if GMouse_Down() == 1 then
    if not self.waitRelease then self.hero.tx, self.hero.ty = GMouse_GetX(), GMouse_GetY() end
  else
    self.waitRelease = nil
  end
  local dx, dy = 0, 0
  if Held(KEY_LEFT) then dx = dx - 1 end
  if Held(KEY_RIGHT) then dx = dx + 1 end
  if Held(KEY_UP) then dy = dy - 1 end
  if Held(KEY_DOWN) then dy = dy + 1 end
  if dx ~= 0 or dy ~= 0 then
    self.hero.tx, self.hero.ty = self.hero.x + dx * 4 * SPEED, self.hero.y + dy * 4 * SPEED
  end
end

-- A key turns its weather on, or off again.
function Game:SetWeather(kind)
  if self.weather == kind then kind = "none" end
  self.weather = kind
  if kind == "rain" then GD_RainFX_Set(800, 12, 3) end
end

-- One logic step: everyone walks, the weather moves.
function Game:Step()
  self.tick = self.tick + 1
  if self.state ~= "play" then return end
  for i = 1, getn(self.people) do
    local w = self.people[i]
    if w.home and not w.walking and random(1, 90) == 1 then
      w.tx = w.home.x + random(-w.home.range, w.home.range)
      w.ty = w.home.y + random(-w.home.range, w.home.range)
    end
    StepWalker(w)
  end
  if self.weather == "rain" then GD_RainFX_Update() end
  if self.weather == "snow" then GD_SnowFX_Update() end
end

function Game:Draw()
  GD_ClearFrame()
  GD_ClearZBufRect(0, 0, SCREEN_W, SCREEN_H)
  GD_PutBackground(self.background, 0, 0, 0)
  if self.state == "title" then
    self:CenterText(Texts.title, 180, GDraw_RGB(255, 220, 120))
    self:CenterText(Texts.subtitle, 230, GDraw_RGB(200, 200, 255))
    self:CenterText(Texts.start, 420, GDraw_RGB(255, 255, 255))
  else
    self:DrawWalkers()
    if self.weather == "rain" then GD_RainFX_Draw() end
    if self.weather == "snow" then GD_SnowFX_Draw() end
    self:CenterText(Texts.help1, 552, GDraw_RGB(230, 230, 200))
    self:CenterText(Texts.help2, 574, GDraw_RGB(230, 230, 200))
  end
  GDraw_ShowStats()              -- the frame rate
  GCon_Draw()
end

function Game:CenterText(text, y, colour)
  GF_PutXY(self.font, floor((SCREEN_W - GF_TextWidth(self.font, text)) / 2), y, text, colour)
end

-- The walkers nearest the viewer first: their depth planes then keep the
-- farther ones behind them. The scenery hides whoever stands behind it
-- (the scene depth test), whatever the order.
function Game:DrawWalkers()
  local order = {}
  for i = 1, getn(self.people) do order[i] = self.people[i] end
  sort(order, function(a, b) return a.y > b.y end)
  GD_EnableSceneZTest(1)
  ZS(1)                          -- one depth unit per pixel, as the scene was made
  for i = 1, getn(order) do
    local w = order[i]
    local animation, frame = w.stand[w.dir], 0
    if w.walking then animation, frame = w.walk[w.dir], mod(floor(Game.tick / 3), 8) end
    GFX_PutXYZ(w.sprite, floor(w.x), floor(w.y), 0, animation, frame, 1)
  end
  GD_EnableSceneZTest(0)
end

-- Walkers --------------------------------------------------------------

function NewWalker(name, x, y)
  local w = { x = x, y = y, tx = x, ty = y, dir = 2, stand = {}, walk = {} }
  w.sprite = GFX_Load("animdata/" .. name .. ".sp8", 1)
  for d = 0, 7 do
    w.stand[d] = GFX_AFind(w.sprite, "Stand_" .. d)
    w.walk[d] = GFX_AFind(w.sprite, "Walk_" .. d)
  end
  return w
end

-- Straight toward the target; a walker stops where the way is blocked.
function StepWalker(w)
  local dx, dy = w.tx - w.x, w.ty - w.y
  local distance = sqrt(dx * dx + dy * dy)
  if distance < 0.5 then w.walking = nil return end
  -- Eight directions, 45 degrees each from east, turning south (atan2 counts degrees).
  w.dir = mod(floor((atan2(dy, dx) + 360 + 22.5) / 45), 8)
  local step = min(SPEED, distance)
  local x, y = w.x + dx / distance * step, w.y + dy / distance * step
  if Walkable(x, y) then
    w.x, w.y, w.walking = x, y, 1
  else
    w.tx, w.ty, w.walking = w.x, w.y, nil
  end
end

-- On the floor diamond, and not on the foot of a pillar or a tree.
function Walkable(x, y)
  local f = Layout.floor
  if abs(x - f.x) / f.halfW + abs(y - f.y) / f.halfH > 0.92 then return nil end
  for i = 1, getn(Layout.obstacles) do
    local o = Layout.obstacles[i]
    local u, v = (x - o.x) / o.rx, (y - o.y) / o.ry
    if u * u + v * v < 1 then return nil end
  end
  return 1
end
