-- A Lua 4 program: upvalues, the table-for, the Lua 4 library names.
-- Prints one line per check; the test compares the whole output.

function counter(start)
  local n = start
  return function(step) return %n + step end
end
print("upvalue", counter(10)(5))

local sum, keys = 0, 0
for k, v in {a = 1, b = 2, c = 3} do
  sum = sum + v
  keys = keys + 1
end
print("table-for", keys, sum)

local list = {}
tinsert(list, "x")
tinsert(list, "z")
tinsert(list, 2, "y")
print("getn", getn(list), list[1] .. list[2] .. list[3], list.n)
print("tremove", tremove(list), getn(list))

local s, e = strfind("the quick fox", "qu(i)ck")
print("strfind", s, e)
local text, count = gsub("a-b-c", "-", "+")
print("gsub", text, count)
print("sin", format("%.6f", sin(30)), "atan2", atan2(1, 1))
print("mod", mod(17, 5), "remainder", 17 % 5)
print("strsub", strsub("hello", 2, 4), strupper("abc"), strlen("four"))

local ok = call(function(a, b) return a + b end, {2, 3})
print("call", ok)
print("dostring", dostring("return 6 * 7"))
