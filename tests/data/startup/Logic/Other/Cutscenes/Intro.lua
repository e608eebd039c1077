tinsert(calls, "Intro.lua")
