-- Levels. A level lives in "data/levels/<Level>/": its description
-- "<Level>.cLevel" (a script that makes the global table <Level> and, on a
-- line of its own, names it: <Level>.name = "..."), its walk map
-- "<Level>.map" and one ".scr" per game object. Lev is the level on screen:
-- x, y its scroll origin, _w, _h its size in pixels, _name its folder.
-- The description's x, y are where the view opens; while the level is on
-- screen they are Lev.cameraX, Lev.cameraY (the designer sets them in the
-- level's properties), apart from the scroll origin that scrolling and the
-- game move, so a save writes the camera as placed.

LEVELS = "data/levels/"
FIRST_LEVEL = "Village"

-- The level fields its description keeps, beside its name line.
LEVEL_SAVED = { "_w", "_h", "x", "y", "background", "music", "start" }

function LevelFolder(name) return LEVELS .. name .. "/" end

function Game:NewLevel()
  GObjects:Clear({})
  Temp_Level = { _name = "Temp_Level", _level = "Temp_Level", _class = "cLevel", name = "New level", _w = 1600,
                 _h = 1200, x = 0, y = 0, background = "data/graphic/village.bgz", music = "village",
                 start = { x = 800, y = 600 }, cameraX = 0, cameraY = 0 }
  InstallMethods(Temp_Level, Classes.cLevel)
  Lev = Temp_Level
  -- A fresh map of the level's size, all of it ground to paint on.
  GMap_Resize(Lev._w, Lev._h)
  GMap_Clear()
  self:ShowLevel()
end

-- leavePortable = 1 keeps the objects that travel with the player (the hero)
-- as they are; otherwise every object comes from the level's files.
function Game:LoadLevel(name, leavePortable)
  local kept = {}
  if leavePortable == 1 then kept = GObjects:Portable() end
  GObjects:Clear(kept)
  setglobal(name, nil)
  dofile(LevelFolder(name) .. name .. ".cLevel")
  local level = getglobal(name)
  if type(level) ~= "table" then
    Log("Game:LoadLevel: " .. name .. " has no description; it starts empty\n")
    level = { _w = 1600, _h = 1200, background = "data/graphic/village.bgz", music = "village" }
    setglobal(name, level)
  end
  Lev = level
  Lev._name, Lev._level, Lev._class = name, name, "cLevel"
  InstallMethods(Lev, Classes.cLevel)
  Lev.x, Lev.y = tonumber(Lev.x) or 0, tonumber(Lev.y) or 0
  Lev.cameraX, Lev.cameraY = Lev.x, Lev.y
  Lev._w, Lev._h = tonumber(Lev._w) or 800, tonumber(Lev._h) or 600
  Lev.start = Lev.start or { x = Lev._w / 2, y = Lev._h / 2 }
  GMap_Resize(Lev._w, Lev._h)
  GMap_Load(LevelFolder(name) .. name .. ".map")
  -- A carried object is not loaded again from this level's files.
  GObjects.loading = 1
  EachLevelFile(name, "*.scr", function(file)
    if not %kept[gsub(file, "%.[Ss][Cc][Rr]$", "")] then dofile(LevelFolder(%name) .. file) end
  end)
  GObjects.loading = nil
  GObjects:Index()
  for objectName, o in kept do
    -- It still belongs to its own level, which saves it.
    o.x, o.y, o.walking = Lev.start.x, Lev.start.y, nil
    GMap_WOUpdate(o.wo, floor(o.x), floor(o.y))
  end
  self:ShowLevel()
end

-- The level as loaded or made: its picture, its music, the play screen.
function Game:ShowLevel()
  self.background, self.backgroundW, self.backgroundH = GD_LoadBackground(Lev.background)
  self.hero = nil
  for i = 0, GObjects.n - 1 do
    local o = GObjects.elements[i]
    o.inside = nil
    if o._class == "Hero" then self.hero = o end
  end
  self.activeZone = self:FirstZone()
  self.state = "play"
  self.pausedLook = nil          -- drawn even while paused
  self:PlayMusic(Lev.music)
end

-- Writes the level's description, walk map and own objects (not those
-- carried in from another level); a file that fails leaves its old version
-- whole. A file whose text is already on disk is left alone, so a save
-- without edits changes nothing. Answers 1 when all was saved, nil when any
-- file failed, and how many files were written.
function Game:SaveLevel()
  local name = Lev._name
  local folder = LevelFolder(name)
  CreateDir("data")
  CreateDir(LEVELS)
  CreateDir(folder)
  local description = { }
  for i = 1, getn(LEVEL_SAVED) do description[LEVEL_SAVED[i]] = Lev[LEVEL_SAVED[i]] end
  description.x, description.y = floor(tonumber(Lev.cameraX) or Lev.x), floor(tonumber(Lev.cameraY) or Lev.y)
  local ok, written = WriteWhole(folder .. name .. ".cLevel",
                        "-- The level " .. name .. ": its size, picture, music and where the player starts.\n" ..
                        name .. " = " .. Serialize(description, LEVEL_SAVED) .. "\n" ..
                        name .. ".name = " .. format("%q", Lev.name or name) .. "\n")
  local mapWritten = GMap_Save(folder .. name .. ".map")
  if mapWritten then written = written + mapWritten else ok = nil end
  for i = 0, GObjects.n - 1 do
    local o = GObjects.elements[i]
    if o._level == name then
      local saved, wrote = SaveObject(o)
      if saved then written = written + wrote else ok = nil end
    end
  end
  return ok, written
end

-- The whole text of a file, or nil when there is none.
function ReadWhole(path)
  local file = openfile(path, "r")
  if file == 0 then return nil end
  local lines, line = {}, read(file)
  while line do
    tinsert(lines, line)
    line = read(file)
  end
  closefile(file)
  local text = ""
  for i = 1, getn(lines) do text = text .. lines[i] end
  return text
end

-- Answers 1 and how many files it wrote (0 when the file already held the
-- text), or nil when it could not write: the engine has logged why, and the
-- old file is whole (a file opened with "w" replaces it only once closed
-- with every byte written).
function WriteWhole(path, text)
  if ReadWhole(path) == text then return 1, 0 end
  local file = openfile(path, "w")
  if file == -1 then return nil, 0 end
  local written = write(file, text)
  local closed = closefile(file)
  if not written or not closed then return nil, 0 end
  return 1, 1
end

-- The texts of a level's objects for translators, into "<Level>.txt" in its
-- folder: the object files are read, not added to the level on screen.
function ExportTextFromLevel(name)
  local texts = {}
  local add = GObjects.Add
  GObjects.Add = function(self, o)
    if o.text then tinsert(%texts, o._name .. " = " .. format("%q", o.text)) end
  end
  EachLevelFile(name, "*.scr", function(file) dofile(LevelFolder(%name) .. file) end)
  GObjects.Add = add
  sort(texts)
  local lines = "-- Texts of the level " .. name .. "\n"
  for i = 1, getn(texts) do lines = lines .. texts[i] .. "\n" end
  WriteWhole(LevelFolder(name) .. name .. ".txt", lines)
end

-- Calls f with the name of each file of the level's folder that matches.
function EachLevelFile(name, pattern, f)
  local find = ff_open(LevelFolder(name) .. pattern)
  if find == 0 then return end
  repeat f(ff_getname(find)) until ff_next(find) == 0
  ff_close(find)
end

-- Music: each level has a tune; a new tune fades in on the other of two
-- channels while the old one fades out.
MUSIC_FADE = 60   -- logic steps

function Game:PlayMusic(tune)
  if not tune or tune == self.tune then return end
  self.tune = tune
  local old = self.musicChannel or 1
  local new = 1 - old
  GS_Music(new, tune, 1)
  GS_MusicVolume(new, 0)
  self.musicChannel, self.fadeOut, self.fade = new, old, 0
end

function Game:StepMusic()
  if not self.fade then return end
  self.fade = self.fade + 1
  local share = self.fade / MUSIC_FADE
  GS_MusicVolume(self.musicChannel, floor(100 * share))
  GS_MusicVolume(self.fadeOut, floor(100 * (1 - share)))
  if self.fade >= MUSIC_FADE then
    GS_MusicPause(self.fadeOut)
    self.fade = nil
  end
end
