-- Turns the generated sources into the game's data, with the engine's own
-- tools, run by the script runner in the tree being built:
--   gsys-run --data TREE build_tree.lua
-- Each level's background and its depth picture become one ".bgz"; the inline
-- sprites under data/graphic/animdata/ become the index layout under
-- data/graphic/animdesc/ with their frames in "animdata.pck", and the
-- appearance layers take their place; the zip packs are written and
-- disguised. (The plain packs are made by KRE_Edit -pack.)

-- The backgrounds are made for the game's display: 800 x 600, 16 bits.
GD_InitFullScreen(-1, 800, 600, 16)
local levels = { "Village", "Forest" }
for i = 1, getn(levels) do
  local picture = "data/graphic/" .. strlower(levels[i]) .. ".bgz"
  GFX_MakeBZ("src/" .. levels[i] .. ".tga", "src/" .. levels[i] .. "_depth.tga", 1, picture)
  assert(GD_LoadBackground(picture) >= 0, picture .. " was not made")
end

GD_GenerateLayersDesc()
-- The game reads the index layout; the inline sources are not shipped. The
-- appearance layers stay inline: the character editor lists and draws them.
DelTree("data/graphic/animdata")
CopyDir("src/appearance", "data/graphic/animdata")

local packs = {
  { "logic.kre", "Logic" },
  { "text.kre", "data/text" },
  { "animdesc.kre", "data/graphic/animdesc" },
  { "graphic.kre", "data/graphic" },
  { "levels.kre", "data/levels" },
}
for i = 1, getn(packs) do
  GFL_CompressPath(packs[i][1], packs[i][2])
  FixZip(packs[i][1])
end
print("tree built")
