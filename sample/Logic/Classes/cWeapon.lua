-- Weapons lie about as things do; damage is what a blow takes, hands how
-- many it needs.
Classes.cWeapon = Classes.cWeapon or {}
Classes.cWeapon.saved = { "_name", "_class", "tml", "txtName", "x", "y", "weight", "colour", "gfxObj", "sndPick",
                          "damage", "hands" }

function Classes.cWeapon:Create(o)
  o.txtName = o.txtName or o._name
  o.damage = o.damage or 1
  o.hands = o.hands or 1
  StartItem(o)
end

function Classes.cWeapon:RestoreData()
  LoadItemPicture(self)
end
