-- arg holds the script's arguments, Lua 4 style with n.
assert(arg.n == 2, "two arguments")
assert(arg[1] == "first" and arg[2] == "second two")
assert(strfind(arg[0], "arguments.lua"))
print("arguments ok")
