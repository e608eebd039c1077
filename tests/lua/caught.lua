-- An error caught by the script is reported but the script runs to its end.
local r = call(function() error("caught one") end, {}, "x")
assert(r == nil)
print("done")
