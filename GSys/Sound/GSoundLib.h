// The sound functions offered to scripts (GS_ and GSnd_).
#pragma once

struct lua_State;

void GS_Register(lua_State* L);
