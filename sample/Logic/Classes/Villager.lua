-- Villagers wander around their home, range pixels each way.
Classes.Villager = Classes.Villager or {}
Classes.Villager.saved = { "_name", "_class", "tml", "sprite", "x", "y", "range", "text" }

function Classes.Villager:Create(o)
  o.range = o.range or 60
  o.home = { x = o.x, y = o.y }
  StartWalker(o)
end

-- Edited, the villager's home is where it now stands.
function Classes.Villager:RestoreData()
  self.home = { x = self.x, y = self.y }
  RestoreWalker(self)
end
