#include "platform/DisplayCheck.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <xcb/xcb.h>

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A display variable alone proves nothing (a server that has gone, a
// forwarded display without its tunnel): connect to it.
bool XServerAnswers()
{
    if (Env("DISPLAY").empty())
        return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answered = connection && xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answered;
}

bool WaylandSocketExists()
{
    const std::string name = Env("WAYLAND_DISPLAY");
    if (name.empty())
        return false;
    const std::filesystem::path socket = name.front() == '/' ? name : Env("XDG_RUNTIME_DIR") + "/" + name;
    std::error_code ec;
    return std::filesystem::exists(socket, ec);
}

}  // namespace

bool DisplayCheck_CanOpen()
{
    const std::string platform = Env("QT_QPA_PLATFORM");
    // Platforms that need no display server (offscreen for tests and batch runs).
    if (platform == "offscreen" || platform == "minimal" || platform == "vnc")
        return true;
    if (platform.rfind("xcb", 0) == 0)
        return XServerAnswers();
    if (platform.rfind("wayland", 0) == 0)
        return WaylandSocketExists();
    return WaylandSocketExists() || XServerAnswers();
}
