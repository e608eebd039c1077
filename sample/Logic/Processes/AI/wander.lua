-- A wanderer now and then walks to a spot near its home.
function AI_wander(o)
  if not o.home or o.walking or random(1, 120) ~= 1 then return end
  local range = o.range or 60
  WalkTo(o, o.home.x + random(-range, range), o.home.y + random(-range, range))
end
