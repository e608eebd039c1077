-- A first look at the engine from a script, in the Lua 4 dialect that the
-- game's scripts are written in. Run it with `make run`.

print("KRE_Edit engine " .. KRE_Version())

-- Upvalues (%name) and iterating a table with for k, v in t do.
function makeWalker(name, speed)
  return function(steps) return %name .. " walks " .. (%speed * steps) .. " pixels" end
end
local walker = makeWalker("Hero", 4)
print(walker(10))

local party = { Hero = 10, Mage = 14, Rogue = 7 }
local names = {}
for name, level in party do
  tinsert(names, name .. " (" .. level .. ")")
end
sort(names)
print("Party: " .. names[1] .. ", " .. names[2] .. ", " .. names[3])

-- The engine's own random generator and isometric distance.
randomseed(2002)
print(format("Dice: %d %d %d", random(1, 6), random(1, 6), random(1, 6)))
print(format("Isometric distance from (0,0) to (30,40): %.2f", IsoDist(0, 0, 30, 40)))
print(format("A quarter turn: sin(90) = %g", sin(90)))

-- Script errors go to gsys.log with their traceback; the caller goes on.
call(function() local door = nil; return door.locked end, {}, "x")
print("An error was logged to gsys.log; the demo went on.")
