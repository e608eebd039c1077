-- The start's calls, in order, in the global table calls.
calls = calls or {}
tinsert(calls, "Init.lua")

Init = {}
function Init:Initialize() tinsert(calls, "Init:Initialize") end
function Init:OnStart() tinsert(calls, "Init:OnStart") end
function Init:OnEnd() tinsert(calls, "Init:OnEnd") end
