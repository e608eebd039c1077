-- Lines of the Lua library that ended the engine (a count overflowing the
-- stack, a pattern recursing past the C stack, a crafted chunk, a finalizer
-- where no error is caught): each is now an answer or a script error, and
-- the run goes on to its end.
local function fails(f, expected)
  local ok, message = pcall(f)
  assert(not ok, "no error, expected " .. expected)
  assert(strfind(message, expected, 1, 1), message)
end

fails(function() return unpack({}, -2147483648, 65535) end, "too many results to unpack")
fails(function() return strfind(strrep("a", 200000), strrep("a?", 200000)) end, "pattern too complex")
fails(function() return gsub(strrep("a", 200000), strrep("(a)", 150), "") end, "pattern too complex")
fails(function() return format("%d", 0/0) end, "number has no integer representation")
fails(function() return table.insert({}, -2147483648, 1) end, "position out of bounds")

local f, message = loadstring(string.dump(function() end))
assert(not f and strfind(message, "precompiled chunks are not accepted", 1, 1), message)
assert(getmetatable(io.stdout) == nil and getmetatable(newproxy(true)) == nil)
assert(strsub("hello", 2, 2^53) == "ello" and strchar(72, 105) == "Hi")
print("library ok")
