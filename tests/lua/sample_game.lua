-- The sample game in its built tree, started as the program starts it, played
-- with scripted keys and clicks; its own screenshots (F5) are read back.
-- Run in a copy of the tree by SampleTest.cmake.

function readfile(name)
  local f = openfile(name, "rb")
  assert(f ~= 0, name .. " is missing")
  local text, line = "", read(f)
  while line do text = text .. line line = read(f) end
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
function click(x, y)
  RUN_MouseMove(x, y)
  RUN_MouseButton(1, "down") update() RUN_MouseButton(1, "up") update()
end
function walkTo(x, y)
  click(x, y)
  local n = 0
  while Game.hero.walking and n < 400 do update() n = n + 1 end
  local hx, hy = Game.hero.x, Game.hero.y
  assert(abs(hx - x) < 1 and abs(hy - y) < 1, format("the hero stopped at %g,%g, not %d,%d", hx, hy, x, y))
end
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

-- The film of the intro is in the tree and decodes.
local film = GFX_Load("intro.avi")
assert(film >= 0 and GFX_AGetFrmExtent(film, 0, 0) == 320, "the intro film")

-- The title screen; Enter starts the game.
update(3)
assert(Game.state == "title")
local title = screenshot()
press(13)
assert(Game.state == "play")
local start = screenshot()

-- The scene: a grey pillar stands at (520, 330), the floor is green.
local r, g, b = pixel(start, 520, 250)
assert(r > 120 and abs(r - g) < 20 and abs(r - b) < 30, format("pillar pixel %d,%d,%d", r, g, b))
r, g, b = pixel(start, 250, 330)
assert(g > r and g > b, format("floor pixel %d,%d,%d", r, g, b))
local lettered = nil
for x = 340, 460 do if not same(title, start, x, 188) then lettered = 1 end end
assert(lettered, "the title's text")

-- The hero (starting at 280, 400) walks in front of the pillar: its head
-- covers the pillar.
walkTo(520, 360)
local front = screenshot()
assert(not same(front, start, 520, 320), "the hero in front of the pillar is drawn")
-- Around the pillar's foot and behind it: the pillar hides the whole hero.
walkTo(440, 300)
walkTo(520, 310)
local behind = screenshot()
local rows = {320, 300, 290, 280, 266}
for i = 1, getn(rows) do
  assert(same(behind, start, 520, rows[i]), format("the hero behind the pillar shows at 520,%d", rows[i]))
end
-- A click on the pillar's foot: the hero stops at it.
click(520, 345)
update(40)
assert(Game.hero.y < 330 and not Game.hero.walking, "the pillar's foot blocks the way")

-- R starts the rain: streaks over the dark sky below the floor (rows 510
-- to 545, where nobody walks and no text is written).
function skyRow(bmp, y)
  local at = 54 + (599 - y) * 800 * 3
  return strsub(bmp, at + 1, at + 800 * 3)
end
function skyChanged(a, b)
  for y = 510, 545 do if skyRow(a, y) ~= skyRow(b, y) then return 1 end end
end
assert(not skyChanged(behind, start), "a dry sky")
press(82)
assert(Game.weather == "rain")
update(5)
local rain = screenshot()
assert(skyChanged(rain, behind), "rain falls")
press(83)
assert(Game.weather == "snow")
update(5)
press(83)
assert(Game.weather == "none")

-- Arrow keys walk too.
local x0 = Game.hero.x
RUN_KeyDown(37) update(10) RUN_KeyUp(37) update()
assert(Game.hero.x < x0 - 10, "Left walks left")

-- The console opens and closes on Tab.
press(9)
assert(GCon_IsEnabled() == 1)
press(9)
assert(GCon_IsEnabled() == 0)

-- Escape ends the game through KRE_Exit; the program then clears the game.
Game:Clear()
print("sample ok")
press(27)
error("Escape did not close the game")
