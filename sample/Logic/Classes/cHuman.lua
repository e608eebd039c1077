-- People who stand where they were put: a guard, a trader. kit lists what
-- they carry, hitpoints how much they bear.
Classes.cHuman = Classes.cHuman or {}
Classes.cHuman.saved = { "_name", "_class", "tml", "sprite", "x", "y", "text", "hitpoints", "kit" }

function Classes.cHuman:Create(o)
  o.hitpoints = o.hitpoints or 10
  -- Its AI ("Logic/Processes/AI/<ai>.lua") keeps it near where it was put.
  o.home = o.home or { x = o.x, y = o.y }
  o.kit = o.kit or {}
  StartWalker(o)
end

function Classes.cHuman:RestoreData()
  RestoreWalker(self)
end
