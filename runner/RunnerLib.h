// The script runner's own functions (RUN_KeyDown ... RUN_MouseButton): with
// no window to take keys and clicks from, a script plays them itself.
#pragma once

struct lua_State;

void RUN_Register(lua_State* L);
