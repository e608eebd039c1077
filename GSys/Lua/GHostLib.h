// The host's script functions (KRE_Refresh ... KRE_Version).
#pragma once

struct lua_State;

void KRE_Register(lua_State* L);
