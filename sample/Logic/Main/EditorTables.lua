-- What the object editors read and call: the choice lists of characters
-- and items, the templates' generator, and the methods through which a
-- character's skills and equipment are listed and set.
--
-- A template ("Logic/Templates/<class>/<name>.tml") sets the global tml to
-- its values, every one a string; list values are in the kit_ fields.

RaceName = { "Human", "Elf", "Dwarf" }
-- A sound scheme: its name, then the folder below Data/Sound/ of its voices.
ISoundScheme = { { "man", "voices/man" }, { "woman", "voices/woman" }, { "monk", "voices/monk" } }
ScriptNames = { "none", "guard", "trader" }
BoolDef = { "No", "Yes" }
SkillsName = { "Swords", "Bows", "Lockpicking", "Herbs", "Haggling" }
IAmbients = { "breath", "cough", "hum" }

-- Item names: word before and after, name and subclass by class number
-- (1 cItem, 2 cWeapon, 3 cAmmo, 4 cWear, 5 cHealth, 0 any other).
DPrefix = { "Rusty", "Sharp", "Blessed" }
DPostfix = { "of Light", "of the Bear", "of Speed" }
IName = {
  [0] = { "thing" },
  { "bread", "key", "bell" },
  { "sword", "axe", "bow" },
  { "arrows", "bolts" },
  { "tunic", "boots" },
  { "potion", "herbs" },
}
ISubClass = {
  [0] = { "other" },
  { "food", "tool" },
  { "blade", "axe", "bow" },
  { "arrow", "bolt" },
  { "cloth", "leather" },
  { "drink", "plant" },
}
for i = 0, 5 do
  setglobal("IName" .. i, IName[i])
  setglobal("ISubClass" .. i, ISubClass[i])
end
IWearINV = { "body", "feet", "head" }
IWearNOR = { "tunic", "boots", "hood" }
IGrabable = { "No", "Yes" }
IHand = { "None", "One hand", "Two hands" }
SexDef = { "Any", "Male", "Female" }

-- The skills a race learns besides the common ones; race is the position
-- of the race in RaceName, from 0 (-1: none chosen).
RaceSkills = { [0] = { "Trade" }, { "Elven bow", "Night sight" }, { "Smithing", "Stone sense" } }
function GetSkillNames(race)
  local names = {}
  local own = RaceSkills[race] or {}
  for i = 1, getn(own) do names[i] = own[i] end
  return names
end

-- Fields of a template that stay text; the others are numbers.
TEMPLATE_TEXTS = {}
for _, key in { "txtName", "txtDesc", "dlgDesc", "race", "sndScheme", "ai", "script", "gfxObj", "onuse",
                "prefix", "name", "postfix", "subclass", "wearINV", "wearNOR", "sndPick", "sndDrop", "sndUse",
                "desc", "require", "_class" } do
  TEMPLATE_TEXTS[key] = 1
end

-- One entry of a kit, chosen at random.
function PickFromKit(kit)
  if type(kit) ~= "table" or getn(kit) == 0 then return nil end
  return kit[random(getn(kit))]
end

-- An entry's part after its first ":", and the number before it (1 if none).
function SplitEntry(entry)
  local colon = strfind(entry, ":", 1, 1)
  if not colon then return entry, 1 end
  return strsub(entry, colon + 1), tonumber(strsub(entry, 1, colon - 1)) or 1
end

-- Reads "Logic/Templates/<class>/<name>.tml" into the object: plain
-- values, then the kits (skills, ambients, equipment, appearance, and an
-- item's random word before and after its name).
function GenerateFromTML(o, name)
  if type(o) ~= "table" or type(o._class) ~= "string" or type(name) ~= "string" or name == "" then
    Log("GenerateFromTML: no object or no template\n")
    return nil
  end
  tml = {}
  dofile("Logic/Templates/" .. o._class .. "/" .. name .. ".tml")
  if type(tml) ~= "table" then
    Log("GenerateFromTML: the template " .. name .. " sets no table tml\n")
    return nil
  end
  for key, value in tml do
    if strsub(key, 1, 4) ~= "kit_" and key ~= "_class" then
      if TEMPLATE_TEXTS[key] then o[key] = value else o[key] = tonumber(value) or value end
    end
  end
  if tml.kit_skills then SetSkillFromNames(o, tml.kit_skills) end
  if tml.kit_skillssp then SetSkillSPFromNames(o, tml.kit_skillssp) end
  if tml.kit_ambients then o.ambients = clone(tml.kit_ambients) end
  o.equipment = o.equipment or {}
  for _, place in { "backpack", "belt", "hand" } do
    if tml["kit_" .. place] then o.equipment[strupper(place)] = clone(tml["kit_" .. place]) end
  end
  o.layers = o.layers or {}
  for i, layer in { "head", "torso", "legs" } do
    local chosen = PickFromKit(tml["kit_" .. layer])
    if chosen then o.layers[i] = SplitEntry(chosen) end
  end
  local prefix, postfix = PickFromKit(tml.kit_prefix), PickFromKit(tml.kit_postfix)
  if prefix then o.prefix = SplitEntry(prefix) end
  if postfix then o.postfix = SplitEntry(postfix) end
  o.tml = name
  tml = {}
  if o.RestoreData then o:RestoreData() end
  return 1
end

-- Skills as the editor lists them: "level:name".
function SkillsFromNames(names)
  local skills = {}
  for i = 1, getn(names or {}) do
    local name, level = SplitEntry(names[i])
    tinsert(skills, { name = name, level = level })
  end
  return skills
end

function SetSkillFromNames(o, names) o.skills = SkillsFromNames(names) end
function SetSkillSPFromNames(o, names) o.skillssp = SkillsFromNames(names) end

function SkillNames(skills)
  local names = {}
  for i = 1, getn(skills or {}) do names[i] = skills[i].level .. ":" .. skills[i].name end
  return names
end

-- The character's methods, and the fields its file keeps, once the class
-- is there (objects made afterwards take the methods).
if Classes and Classes.cHuman then
  local human = Classes.cHuman
  function human:GetSkillNames() return SkillNames(self.skills) end
  function human:GetSkillSPNames() return SkillNames(self.skillssp) end
  function human:GetEquipmentNames(place) return clone((self.equipment or {})[place] or {}) end
  human.SetSkillFromNames = SetSkillFromNames
  human.SetSkillSPFromNames = SetSkillSPFromNames
  local kept = {}
  for i = 1, getn(human.saved or {}) do kept[human.saved[i]] = 1 end
  for _, key in { "txtName", "txtDesc", "dlgDesc", "race", "sndScheme", "ai", "script", "wambient", "portable",
                  "nonglob", "packsize", "strength", "radius", "charisma", "endurance", "inteligence", "speed",
                  "luck", "agility", "level", "experience", "toroll", "maxhitpoints", "armorclass", "tohit",
                  "tomiss", "damage", "damagebonus", "skills", "skillssp", "ambients", "equipment", "layers" } do
    if human.saved and not kept[key] then tinsert(human.saved, key) end
  end
end
