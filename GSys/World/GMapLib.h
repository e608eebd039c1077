// The walk map's functions offered to scripts (GMap_), walkers included.
#pragma once

struct lua_State;

// Also leaves the map a 100 x 100 grid of zeros, as at start-up.
void GMap_Register(lua_State* L);
