-- The player's hero: walks where the mouse clicks or the arrows lead, and
-- is carried into the next level (portable).
Classes.Hero = Classes.Hero or {}
-- Fields written to the object's file; the rest is the running game's.
Classes.Hero.saved = { "_name", "_class", "tml", "sprite", "x", "y", "portable", "text" }

function Classes.Hero:Create(o)
  o.portable = o.portable or 1
  StartWalker(o)
end

function Classes.Hero:RestoreData()
  RestoreWalker(self)
end
