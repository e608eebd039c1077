#include "runner/RunnerLib.h"

#include <lua.hpp>
#include <string>

#include "GSys/Display/GConsole.h"
#include "GSys/Input/GInput.h"
#include "GSys/Lua/GLua.h"

namespace {

int KeyDown(lua_State* L)
{
    GKeyboard::Instance().SetDown(GLua_CheckInt(L, 1), true);
    return 0;
}

int KeyUp(lua_State* L)
{
    GKeyboard::Instance().SetDown(GLua_CheckInt(L, 1), false);
    return 0;
}

// Characters typed into the game window: to the keyboard's buffer and to
// the console, as the window does.
int Type(lua_State* L)
{
    std::size_t length;
    const char* text = luaL_checklstring(L, 1, &length);
    for (std::size_t i = 0; i < length; ++i) {
        GKeyboard::Instance().AddCharacter(text[i], 1);
        GConsole::Instance().Character(static_cast<unsigned char>(text[i]));
    }
    return 0;
}

int MouseMove(lua_State* L)
{
    GMouse::Instance().Move(GLua_CheckInt(L, 1), GLua_CheckInt(L, 2));
    return 0;
}

// Button 1 left, 2 right, 3 middle; event "down", "up" or "double".
int MouseButton(lua_State* L)
{
    const int button = GLua_CheckInt(L, 1);
    const std::string event = luaL_checkstring(L, 2);
    const GMouseButton which = button == 2 ? GMouseButton::Right : button == 3 ? GMouseButton::Middle : GMouseButton::Left;
    const GButtonEvent what = event == "up" ? GButtonEvent::Up : event == "double" ? GButtonEvent::DoubleClick
                                                                                   : GButtonEvent::Down;
    GMouse::Instance().Button(which, what);
    return 0;
}

const GLuaFunc kRunnerFunctions[] = {
    {"RUN_KeyDown", KeyDown, "(code)", "Presses a key by its Windows virtual-key code."},
    {"RUN_KeyUp", KeyUp, "(code)", "Releases a key."},
    {"RUN_Type", Type, "(text)", "Types the text, into the keyboard's buffer and the open console."},
    {"RUN_MouseMove", MouseMove, "(x, y)", "Moves the cursor to (x, y) of the game's picture."},
    {"RUN_MouseButton", MouseButton, "(button, event)",
     "A button (1 left, 2 right, 3 middle) goes \"down\", \"up\" or \"double\" clicks."},
};

}  // namespace

void RUN_Register(lua_State* L)
{
    GLua_Register(L, kRunnerFunctions);
}
