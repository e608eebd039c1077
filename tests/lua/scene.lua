-- A whole scene as the game draws one: a background with depth, sprites in
-- front of and behind it, bitmap font text, text and lines in the system
-- font, rain, a film frame and the open console; the capture is read back.
-- Every function of the display library is there.

dofile(gsub(arg[0], "[^/]*$", "") .. "helpers.lua")

-- A 24-bit TGA of w x h whose pixel colour comes from colour(x, y).
function tga(w, h, colour)
  local rows = {}
  for y = h - 1, 0, -1 do
    local row = {}
    for x = 0, w - 1 do
      local c = colour(x, y)
      tinsert(row, strchar(c[3], c[2], c[1]))
    end
    tinsert(rows, concat(row))
  end
  return strchar(0, 0, 2) .. strrep(strchar(0), 5) .. le16(0) .. le16(0) .. le16(w) .. le16(h) .. strchar(24, 0) ..
         concat(rows)
end
function concat(t) local s = "" for i = 1, getn(t) do s = s .. t[i] end return s end

local names = {
  "GDraw_InitWindow", "GD_InitFullScreen", "GD_Release", "GDraw_Flip", "GDraw_ShowStats", "GDraw_OnSize",
  "GDraw_OnMove", "GD_SetGamma", "GD_ClearScreen", "GD_ClearFrame", "GD_ClearZBuf", "GD_ClearZBufRect",
  "GD_SetClip", "GDraw_RGB", "GDraw_RGB24", "GDraw_DrawRect", "GDraw_DrawCircle", "GDraw_DrawGrid",
  "GDraw_Text", "GDraw_WText", "GD_TextSize", "GD_EnableAlpha", "GD_EnableSceneZTest", "GD_EnableFlatZ",
  "GFX_SetMixBack", "GD_CreateSurface", "GD_DeleteSurface", "GD_SetRenderSurface", "GD_SetDefaultRenderSurface",
  "GD_PutSurfaceXY", "GD_SaveScreen", "GD_SaveScreenEx", "GD_PlayAVI", "GFX_FillPattern", "GFX_AFillPattern",
  "GFX_PutFOWXY", "GD_RainFX_Set", "GD_RainFX_Update", "GD_RainFX_Draw", "GD_SnowFX_Update", "GD_SnowFX_Draw",
  "GF_Register", "GF_PutXY", "GF_FXPutXY", "GF_PutXY2", "GF_TextWidth", "GF_Div", "GF_GetHeight",
  "GCon_Update", "GCon_Draw", "GCon_IsEnabled", "GFX_NextFrame",
}
for i = 1, getn(names) do assert(type(getglobal(names[i])) == "function", names[i] .. " is missing") end

-- A TGA whose rows are all the same, given as a string of pixels (BGR).
function rowstga(w, h, row)
  return strchar(0, 0, 2) .. strrep(strchar(0), 5) .. le16(0) .. le16(0) .. le16(w) .. le16(h) .. strchar(24, 0) ..
         strrep(row, h)
end

GD_InitFullScreen(-1, 640, 480, 16)
CreateDir("data") CreateDir("data/graphic")
-- Grey; the right half of the scenery reaches high (depth byte 200, by red).
writefile("bg.tga", rowstga(640, 480, strrep(strchar(90, 90, 90), 640)))
writefile("depth.tga", rowstga(640, 480, strrep(strchar(0, 0, 0), 320) .. strrep(strchar(0, 0, 200), 320)))
GFX_MakeBZ("bg.tga", "depth.tga", 1, "data/graphic/scene.bgz")
local bg = GD_LoadBackground("data/graphic/scene.bgz")
assert(bg >= 0)
-- A figure whose top-left corner is background (its key after trimming).
writefile("man.tga", tga(12, 20, function(x, y)
  if x == 0 or y == 0 or x + y < 6 then return {255, 0, 255} end
  return {250, 200, 0}
end))
local man = GFX_Load("/man.tga")
-- Font: ten glyphs, each 3 pixels of ink and a gap, for "0123456789".
writefile("data/graphic/digits.tga", tga(40, 8, function(x, y)
  if mod(x, 4) == 0 then return {0, 0, 0} end
  return {255, 255, 255}
end))
writefile("data/graphic/digits.txt", "0123456789")
local font = GF_Register("digits.tga", "digits.txt")
assert(font >= 0 and GF_TextWidth(font, "12") == 8)

GD_ClearFrame()
GD_ClearZBufRect(0, 0, 640, 480)
GD_PutBackground(bg, 0, 0, 0)
GD_EnableSceneZTest(1)
ZS(1)
GFX_PutXYZ(man, 60, 120, 20, 0, 0, 1)   -- in front of the low left half
GFX_PutXYZ(man, 400, 120, 20, 0, 0, 1)  -- hidden by the high right half
GD_EnableSceneZTest(0)
GF_PutXY(font, 10, 200, "2024", GDraw_RGB(0, 255, 0))
GDraw_Text(200, 10, "KRE")
GDraw_DrawRect(100, 150, 140, 170, 1, GDraw_RGB24(0, 0, 255), 0)
-- The drops fall where the random numbers say: a fixed start keeps them off
-- the pixels checked below.
randomseed(1)
GD_RainFX_Set(300, 15, 5)
GD_RainFX_Update()
GD_RainFX_Draw()

-- A film frame: the first frame of a short film, drawn as a sprite.
if execute("ffmpeg -v error -y -f lavfi -i color=c=blue:size=40x30:rate=30 -t 0.5 -c:v mjpeg clip.avi") == 0 then
  local film = GFX_Load("/clip.avi")
  assert(film >= 0, "the film loads")
  GFX_NextFrame(film)
  GFX_APutXY(film, 270, 190, 0, 0, 0)
  filmShown = 1
end

-- The console, opened with Tab, a line typed into it.
RUN_KeyDown(9) GK_Update() GCon_Update() RUN_KeyUp(9) GK_Update() GCon_Update()
assert(GCon_IsEnabled() == 1)
RUN_Type("typed = 1")
GCon_Draw()
GD_SaveScreen()

bmp = readfile("buf_0000.bmp")
function pixel(x, y)
  local at = 54 + ((479 - y) * 640 + x) * 3
  return strbyte(bmp, at + 3), strbyte(bmp, at + 2), strbyte(bmp, at + 1)
end
function is(x, y, r, g, b, what)
  local pr, pg, pb = pixel(x, y)
  assert(pr == r and pg == g and pb == b, format("%s: (%d,%d) is %d,%d,%d", what, x, y, pr, pg, pb))
end
is(5, 5, 88, 88, 88, "background")
is(60, 125, 248, 200, 0, "figure in front")
is(400, 125, 88, 88, 88, "figure behind the scenery")
is(11, 200, 0, 252, 0, "font text in its colour")
is(13, 200, 88, 88, 88, "the gap between glyphs")
local typedWidth = GD_TextSize("typed = 1")
is(35 + typedWidth + 4, 417, 248, 252, 248, "the console's cursor after the typed line")
is(120, 150, 0, 0, 248, "a pen line")
if filmShown then is(280, 200, 0, 0, 248, "the film frame") end
print("scene ok")
