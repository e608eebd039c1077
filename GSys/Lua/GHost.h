// What the program hosting the engine does on the engine's behalf: closing
// itself when a script asks (KRE_Exit) or the error brake does.
#pragma once

#include <functional>

inline constexpr const char* KRE_VERSION = "2.48  [11/04/2002]";

// The program posts a close request to its main window; the script runner
// ends the run. Nothing happens while no hook is set.
void GHost_SetCloseHook(std::function<void()> hook);
void GHost_RequestClose();
