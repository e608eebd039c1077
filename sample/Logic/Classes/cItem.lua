-- Things lying about: txtName is what they are called, weight in pounds,
-- colour the box they are drawn as ({ red, green, blue }) unless gfxObj
-- names their picture, sndPick the sound heard when the hero steps on them.
Classes.cItem = Classes.cItem or {}
Classes.cItem.saved = { "_name", "_class", "tml", "txtName", "x", "y", "weight", "colour", "gfxObj", "sndPick" }

function Classes.cItem:Create(o)
  o.txtName = o.txtName or o._name
  StartItem(o)
end

function Classes.cItem:RestoreData()
  LoadItemPicture(self)
end
