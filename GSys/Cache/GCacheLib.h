// The cache functions offered to scripts (GC_, and GMem_Usage).
#pragma once

struct lua_State;

void GCache_Register(lua_State* L);
