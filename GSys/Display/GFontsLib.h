// The font functions offered to scripts (GF_).
#pragma once

struct lua_State;

void GFonts_Register(lua_State* L);
