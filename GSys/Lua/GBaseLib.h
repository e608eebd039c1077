// The engine's base script functions: messages, debug output, time,
// isometric distance and random numbers.
#pragma once

struct lua_State;

void GBase_Register(lua_State* L);

// Distance on the isometric floor, where a screen row is 1.4142 times as
// long as a column; coordinates are truncated to whole pixels first.
double GSys_IsoDist(double x1, double y1, double x2, double y2);
