// The keyboard and mouse functions offered to scripts (GK_, GMouse_).
#pragma once

struct lua_State;

void GKeyboard_Register(lua_State* L);
void GMouse_Register(lua_State* L);
