-- Pictures end to end: a TGA, a TGA with alpha, an IFF with depth and 8-bit
-- sprites in both layouts are made, loaded, drawn in every mode with and
-- without depth, and the screen capture is read back pixel by pixel.

dofile(gsub(arg[0], "[^/]*$", "") .. "helpers.lua")

-- A true-colour TGA, rows given top first as tables of {r, g, b[, a]}.
function tga(rows, bits)
  local w, h = getn(rows[1]), getn(rows)
  local out = strchar(0, 0, 2) .. strrep(strchar(0), 5) .. le16(0) .. le16(0) .. le16(w) .. le16(h) .. strchar(bits, 0)
  for y = h, 1, -1 do
    for x = 1, w do
      local p = rows[y][x]
      out = out .. strchar(p[3], p[2], p[1])
      if bits == 32 then out = out .. strchar(p[4]) end
    end
  end
  return out
end

-- A positive number as the four bytes of a float, most significant first.
function float32(x)
  if x == 0 then return be32(0) end
  local m, e = frexp(x)
  local mantissa = floor((m * 2 - 1) * 8388608 + 0.5)
  local exponent = e - 1 + 127
  return be16(exponent * 128 + floor(mantissa / 65536)) .. be16(mod(mantissa, 65536))
end

-- An IFF render: one colour tile and one depth tile, channels per pixel.
function iffchunk(id, body)
  local padded = body .. strrep(strchar(0), mod(4 - mod(strlen(body), 4), 4))
  return id .. be32(strlen(body)) .. padded
end
function iff(w, h, colours, depths)
  local rgba, zbuf = "", ""
  for i = 1, w * h do
    local p = colours[i]
    rgba = rgba .. strchar(255, p[3], p[2], p[1])
    zbuf = zbuf .. float32(depths[i])
  end
  local corners = be16(0) .. be16(0) .. be16(w - 1) .. be16(h - 1)
  local header = iffchunk("TBHD", be32(w) .. be32(h) .. be16(1) .. be16(1) .. be32(7) .. be16(0) .. be16(1) ..
                          be32(0) .. be32(0) .. be32(0))
  local tiles = iffchunk("RGBA", corners .. rgba) .. iffchunk("ZBUF", corners .. zbuf)
  local group = "TBMP" .. tiles
  local body = "CIMG" .. header .. "FOR4" .. be32(strlen(group)) .. group
  return "FOR4" .. be32(strlen(body)) .. body
end

-- An 8-bit sprite, inline layout: palette 0 magenta (key), 1 red, 2 green, 3 blue.
function sp8(indices, w, h)
  local palette = strchar(255, 0, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255) .. strrep(strchar(0), 756)
  local name = "Stand" .. strrep(strchar(0), 45)
  local frame = le16(w) .. le16(h) .. le32(0) .. le32(0) .. indices .. strchar(0)
  local anim = "ANMv01" .. strrep(strchar(0), 6) .. le32(0) .. le32(0) .. name .. le16(15) .. le16(1) .. frame
  return "SP8v01" .. strrep(strchar(0), 6) .. le32(0) .. le32(0) .. palette .. le32(1) .. anim
end

M = {255, 0, 255}
R = {255, 0, 0}
B = {0, 0, 255}
G = {0, 255, 0}

GD_InitFullScreen(-1, 96, 48, 16)
CreateDir("data") CreateDir("data/graphic") CreateDir("data/graphic/animdata") CreateDir("sprites")
writefile("red.tga", tga({{M, M, M, M}, {M, M, R, M}, {M, R, R, M}, {M, M, M, M}}, 24))
writefile("glass.tga", tga({{{255, 0, 255, 0}, {0, 0, 255, 128}}}, 32))
writefile("thing.iff", iff(2, 1, {G, B}, {0.5, 0.25}))
writefile("far.iff", iff(2, 1, {G, R}, {0.5, 0.125}))
writefile("near.iff", iff(2, 1, {G, R}, {0.5, 0.375}))
writefile("data/graphic/animdata/man.sp8", sp8(strchar(0, 1, 2, 3), 2, 2))
writefile("sprites/man.sp8", readfile("data/graphic/animdata/man.sp8"))

-- A background 8 x 4, grey; its depth picture's red channel (the depth byte)
-- is 0 on the left half and 10 on the right.
Y = {100, 100, 100}
Z0 = {0, 0, 0}
Z1 = {10, 0, 0}
writefile("bg.tga", tga({{Y, Y, Y, Y, Y, Y, Y, Y}, {Y, Y, Y, Y, Y, Y, Y, Y}, {Y, Y, Y, Y, Y, Y, Y, Y},
                         {Y, Y, Y, Y, Y, Y, Y, Y}}, 24))
writefile("depth.tga", tga({{Z0, Z0, Z0, Z0, Z1, Z1, Z1, Z1}, {Z0, Z0, Z0, Z0, Z1, Z1, Z1, Z1},
                            {Z0, Z0, Z0, Z0, Z1, Z1, Z1, Z1}, {Z0, Z0, Z0, Z0, Z1, Z1, Z1, Z1}}, 24))
GFX_MakeBZ("bg.tga", "depth.tga", 1, "data/graphic/scene.bgz")

red = GFX_Load("/red.tga")
glass = GFX_Load("/glass.tga")
thing = GFX_Load("/thing.iff")
far = GFX_Load("/far.iff")
near = GFX_Load("/near.iff")
inline = GFX_Load("/sprites/man.sp8")
GD_GenerateLayersDesc()
packed = GFX_Load("animdata/man.sp8")
assert(red >= 0 and glass >= 0 and thing >= 0 and inline >= 0 and packed >= 0)
assert(GC_GPath(packed) == "data/graphic/animdesc/man.sp8", GC_GPath(packed))
local w, h, ox, oy = GFX_AGetFrmExtent(red, 0, 0)
assert(w == 2 and h == 2 and ox == -1 and oy == -1, "trimmed around the old centre")

GD_ClearFrame()
GD_ClearZBufRect(0, 0, 96, 48)
-- Row 0: the red corner shape in every mode, 5 pixels apart, placed by its
-- corner; after trimming its top-left pixel (the key) is magenta.
for mode = 0, 16 do GFX_APutXY(red, mode * 5, 0, 0, 0, mode, 50) end
-- Row 10: the translucent glass pixel over black, mode 3 (alpha) and mode 0.
GFX_APutXY(glass, 0, 10, 0, 0, 3)
GFX_APutXY(glass, 4, 10, 0, 0, 0)
-- Rows 20 and 22: the IFF with depth, keyed (its first pixel, green, is the
-- key), hot spot at its centre; a farther red one stays behind it, a nearer
-- one covers it.
GFX_PutXYZ(thing, 1, 20, 0, 0, 0, 1)
GFX_PutXYZ(far, 1, 20, 0, 0, 0, 1)
GFX_PutXYZ(thing, 1, 22, 0, 0, 0, 1)
GFX_PutXYZ(near, 1, 22, 0, 0, 0, 1)
-- Row 30: the 8-bit sprite inline and from its index, side by side.
GFX_APutXY(inline, 0, 30, 0, 0, 1)
GFX_APutXY(packed, 10, 30, 0, 0, 1)
-- Rows 10 to 13, from x = 60: the background; the 8-bit sprite standing on
-- row 12 with offset 5 (depth 17) is in front of the left half (scene depth
-- 0 + row) and behind the right half (8 + row: the byte 10 came through 5-6-5).
local bg, bw, bh = GD_LoadBackground("data/graphic/scene.bgz")
assert(bg >= 0 and bw == 8 and bh == 4, "background loads")
GD_PutBackground(bg, 60, 10, 0)
GD_EnableSceneZTest(1)
ZS(1)
GFX_PutXYZ(inline, 61, 12, 5, 0, 0, 0)
GFX_PutXYZ(inline, 65, 12, 5, 0, 0, 0)
GD_EnableSceneZTest(0)
-- Row 40: the 8-bit sprite in every mode with depth (the red shape's pixels
-- have become its outline's, drawn apart, since mode 2 built its edge list).
for mode = 0, 16 do GFX_PutXYZ(inline, mode * 5, 40, 0, 0, 0, mode, 50) end
GD_SaveScreen()

bmp = readfile("buf_0000.bmp")
assert(strsub(bmp, 1, 2) == "BM")
function byte(at) return strbyte(bmp, at + 1) end
function pixel(x, y)
  local at = 54 + ((47 - y) * 96 + x) * 3
  return byte(at + 2), byte(at + 1), byte(at)
end
function same(x, y, r, g, b)
  local pr, pg, pb = pixel(x, y)
  return pr == r and pg == g and pb == b, format("(%d,%d) is %d,%d,%d", x, y, pr, pg, pb)
end

assert(same(0, 0, 248, 0, 248))   -- mode 0 copies the key too
assert(same(1, 1, 248, 0, 0))
assert(same(5, 0, 0, 0, 0))       -- mode 1 leaves the key out
assert(same(6, 1, 248, 0, 0))
assert(same(13 * 5 + 1, 1, 0, 0, 0))     -- shadow over black stays black
-- Trimmed to its one covered pixel: blue at alpha 128 over black is half blue.
assert(same(0, 10, 0, 0, 120))
assert(same(4, 10, 0, 0, 248))
assert(same(0, 20, 0, 0, 0))
assert(same(1, 20, 0, 0, 248))
assert(same(1, 22, 248, 0, 0))
for y = 30, 31 do
  for x = 0, 1 do
    local a = {pixel(x, y)}
    local b = {pixel(x + 10, y)}
    assert(a[1] == b[1] and a[2] == b[2] and a[3] == b[3], "both layouts draw alike")
  end
end
assert(same(1, 30, 248, 0, 0))
assert(same(0, 30, 0, 0, 0))
assert(same(0, 40, 248, 0, 248))  -- depth mode 0 copies the key too
assert(same(5, 40, 0, 0, 0))      -- depth mode 1 leaves it out
assert(same(6, 40, 248, 0, 0))
assert(same(5, 41, 0, 252, 0))
assert(same(60, 10, 96, 100, 96))
assert(same(61, 12, 248, 0, 248))  -- in front: drawn, key and all (mode 0)
assert(same(62, 12, 248, 0, 0))
assert(same(65, 12, 96, 100, 96))  -- behind: the background stays
assert(same(66, 13, 96, 100, 96))
print("pictures ok")
