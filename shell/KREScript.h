// The shell's own script functions (KRE_Refresh ... KRE_Version).
#pragma once

#include <functional>

struct lua_State;

inline constexpr const char* KRE_VERSION = "2.48  [11/04/2002]";

void KRE_Register(lua_State* L);

// What KRE_Exit does: the application posts a close request to its main
// window; the script runner ends the run.
void KRE_SetCloseHook(std::function<void()> hook);
