-- The script file library end to end: text files, directories, zip packs
-- written, disguised, registered and read back, on disk and in packs.

dofile(gsub(arg[0], "[^/]*$", "") .. "helpers.lua")

function readlines(name)
  local f = openfile(name, "rb")
  if f == 0 then return nil end
  local lines = {}
  local line = read(f)
  while line do
    tinsert(lines, line)
    line = read(f)
  end
  closefile(f)
  return lines
end

function listing(pattern)
  local names = {}
  local h = ff_open(pattern)
  if h == 0 then return names end
  repeat
    tinsert(names, ff_getname(h) .. (ff_gettype(h) == "dir" and "/" or ""))
  until ff_next(h) == 0
  ff_close(h)
  sort(names)
  return names
end

function joined(t) local s = "" for i = 1, getn(t) do s = s .. t[i] .. "," end return s end

-- Text files on disk; a missing file reads as 0, a bad folder writes as -1.
CreateDir("Src")
CreateDir("Src/AI")
writefile("Src/AI/walk.lua", "walked = (walked or 0) + 1\n")
writefile("Src/AI/talk.lua", "talked = 1\n")
writefile("Src/readme.txt", "one\r\ntwo\nthree")
assert(joined(readlines("src/README.TXT")) == "one\r\n,two\n,three,")
assert(openfile("missing.txt", "rb") == 0)
assert(openfile("no/such/folder/x.txt", "wb") == -1)
assert(closefile(0) == nil and read(0) == nil)

-- Listing a disk folder.
assert(joined(listing("src/ai/*.lua")) == "talk.lua,walk.lua,", joined(listing("src/ai/*.lua")))

-- Copying and deleting.
assert(CopyFile("src/readme.txt", "copy.txt") ~= 0)
assert(CopyFile("src/none.txt", "copy2.txt") == 0)
CopyDir("src/ai", "ai2")
assert(joined(listing("ai2/*.lua")) == "talk.lua,walk.lua,")
CreateDir("ai2/sub")
DelTree("ai2")
assert(joined(listing("ai2/*.*")) == "../,./,sub/,", joined(listing("ai2/*.*")))

-- Running files and folders from disk.
dofile("src/ai/walk.lua")
assert(walked == 1)
dodirectory("src/ai")
assert(walked == 2 and talked == 1)

-- Writing a zip from scripts: text entries get "\r\n" line ends.
GFL_WriteToZip("notes.zip")
local z = openfile("Notes/first.txt", "w")
assert(z == 99999)
write(z, "alpha\n")
write(z, "beta")
closefile(z)
closefile(openfile("Notes/Sub/", "w"))  -- a directory entry
z = openfile("Notes/Sub/x.txt", "w")
closefile(z)
GFL_WriteToZip("")
assert(openfile("Notes/first.txt", "rb") == 0, "the text went into the zip, not to disk")

-- Reading it back through the override pack.
GFL_ReadFromZip("notes.zip")
assert(joined(readlines("notes/FIRST.txt")) == "alpha\n,beta,", joined(readlines("notes/first.txt")))
assert(joined(listing("notes/*.txt")) == "first.txt,")
-- A listing shows no entries of subdirectories; the directory itself reads ".".
assert(joined(listing("notes/*.*")) == "first.txt,", joined(listing("notes/*.*")))
assert(joined(listing("notes/sub/*.*")) == "./,x.txt,", joined(listing("notes/sub/*.*")))
GFL_ReadFromZip("")
assert(readlines("notes/first.txt") == nil)

-- A packed logic folder, disguised, registered, listed and run.
GFL_CompressPath("logic.kre", "src")
FixZip("logic.kre")
local f = openfile("logic.kre", "rb")
local head = read(f)
closefile(f)
assert(strsub(head, 1, 8) == "MLH Oqxn", head)
GFL_RegisterPack("ZIP", "logic.kre", "logic/")
assert(joined(listing("logic/ai/*.lua")) == "talk.lua,walk.lua,")
assert(joined(listing("logic/*.*")) == "readme.txt,", joined(listing("logic/*.*")))
assert(joined(readlines("logic/readme.txt")) == "one\n,two\n,three,")
talked = nil
dodirectory("logic/ai")
assert(walked == 3 and talked == 1)
dofile("logic/ai/talk.lua")

-- Packed scripts run whole however long; one ends at a zero byte.
GFL_WriteToZip("big.kre")
z = openfile("long.lua", "w")
write(z, "long = 1\n--" .. strrep("x", 600000) .. "\nlong = 2\n")
closefile(z)
z = openfile("nul.lua", "w")
write(z, "before = 1 " .. strchar(0) .. " after = 1")
closefile(z)
GFL_WriteToZip("")
GFL_RegisterPack("zip", "big.kre", "big/")
dofile("big/long.lua")
assert(long == 2)
dofile("big/nul.lua")
assert(before == 1 and after == nil)

-- A pack that is missing with its folder is a script error.
local ok = call(function() GFL_RegisterPack("zip", "none.kre", "nothing/") end, {}, "x")
assert(ok == nil)

-- Handles no file or search can have (negative, fractional, beyond any
-- address, not a number) name none: nothing happens.
local bad = {-428707000, -1, 0.5, 1e300, -1e300, 0/0}
for i = 1, getn(bad) do
  assert(ff_next(bad[i]) == 0)
  ff_close(bad[i])
  assert(ff_getname(bad[i]) == "")
  closefile(bad[i])
end

Log("logged by the script\n")
print("files ok")
