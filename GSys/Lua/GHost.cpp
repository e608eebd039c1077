#include "GSys/Lua/GHost.h"

namespace {

std::function<void()> gCloseHook;

}  // namespace

void GHost_SetCloseHook(std::function<void()> hook)
{
    gCloseHook = std::move(hook);
}

void GHost_RequestClose()
{
    if (gCloseHook)
        gCloseHook();
}
