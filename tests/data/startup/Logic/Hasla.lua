tinsert(calls, "Hasla.lua")
