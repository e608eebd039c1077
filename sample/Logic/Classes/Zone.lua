-- Zones: areas on the ground that answer when the hero steps in, with a
-- line of text, a sound, or the way into another level (leadsTo).
Classes.Zone = Classes.Zone or {}
Classes.Zone.saved = { "_name", "_class", "tml", "points", "text", "sound", "leadsTo" }

function Classes.Zone:Create(o)
  o.points = o.points or {}
  o.area = GArea_New()
  for i = 1, getn(o.points) do GArea_AddPoint(o.area, o.points[i][1], o.points[i][2]) end
end
