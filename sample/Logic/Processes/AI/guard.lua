-- A guard keeps to its post: back home when it strayed further than its range.
function AI_guard(o)
  if not o.home or o.walking then return end
  if abs(o.x - o.home.x) + abs(o.y - o.home.y) > (o.range or 40) then WalkTo(o, o.home.x, o.home.y) end
end
