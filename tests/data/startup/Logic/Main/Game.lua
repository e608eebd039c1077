tinsert(calls, "Game.lua")

Game = { bUpdate = 1, ticks = 0 }
function Game:Init() tinsert(calls, "Game:Init " .. KRE_Version()) end
function Game:InitGfx() tinsert(calls, "Game:InitGfx") end
function Game:Reload() tinsert(calls, "Game:Reload") end
function Game:Clear() tinsert(calls, "Game:Clear") end

-- A square that follows the mouse; Escape ends the program.
function Game:Update()
  if self.bUpdate == 0 then return end
  self.ticks = self.ticks + 1
  GK_Update()
  GMouse_Update()
  if GK_Key(27) == 1 then KRE_Exit() end
  GD_ClearFrame()
  GDraw_DrawRect(GMouse_GetX() - 10, GMouse_GetY() - 10, GMouse_GetX() + 10, GMouse_GetY() + 10, 1, GDraw_RGB24(255, 200, 0), 1)
  GDraw_Flip()
  GControl_PostUpdate()
end
