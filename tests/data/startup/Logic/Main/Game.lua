tinsert(calls, "Game.lua")

Game = { bUpdate = 1, ticks = 0 }
function Game:Init() tinsert(calls, "Game:Init " .. KRE_Version()) end
function Game:InitGfx() tinsert(calls, "Game:InitGfx") end
function Game:Reload() tinsert(calls, "Game:Reload") end
function Game:Clear() tinsert(calls, "Game:Clear") end

-- A square outline that follows the mouse; Escape ends the program.
function Game:Update()
  if self.bUpdate == 0 then return end
  self.ticks = self.ticks + 1
  GK_Update()
  GMouse_Update()
  if GK_Key(27) == 1 then KRE_Exit() end
  GD_ClearFrame()
  GDraw_DrawRect(GMouse_GetX() - 10, GMouse_GetY() - 10, GMouse_GetX() + 10, GMouse_GetY() + 10, 2, GDraw_RGB24(255, 200, 0), 0)
  GDraw_Text(20, 20, "KRE_Edit " .. KRE_Version() .. "  frame " .. self.ticks)
  GDraw_Flip()
  GControl_PostUpdate()
end
