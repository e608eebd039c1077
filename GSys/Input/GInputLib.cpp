#include "GSys/Input/GInputLib.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <lua.hpp>
#include <utility>

#include "GSys/Input/GInput.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Pictures/GDisplay.h"

namespace {

GKeyboard& Keyboard()
{
    return GKeyboard::Instance();
}

GMouse& Mouse()
{
    return GMouse::Instance();
}

int CharsBuf(lua_State* L)
{
    const std::string characters = Keyboard().TakeCharacters();
    lua_pushlstring(L, characters.data(), characters.size());
    return 1;
}

int KeyUpdate(lua_State*)
{
    Keyboard().Update();
    return 0;
}

int Key(lua_State* L)
{
    lua_pushnumber(L, Keyboard().State(GLua_CheckInt(L, 1)));
    return 1;
}

int KeyReset(lua_State*)
{
    Keyboard().ForgetPresses();
    return 0;
}

const GLuaFunc kKeyboardFunctions[] = {
    {"GK_CharsBuf", CharsBuf, "() -> text", "The characters typed since the last call."},
    {"GK_Update", KeyUpdate, "()", "Takes the keys' states for this frame."},
    {"GK_Key", Key, "(code) -> state",
     "A key by its Windows virtual-key code: 0 up, 1 just pressed, 2 held, 3 just released."},
    {"GK_Reset", KeyReset, "()", "Forgets the typed characters; keys held now count as just released."},
};

int MouseUpdate(lua_State*)
{
    Mouse().Update();
    return 0;
}

int GetX(lua_State* L)
{
    lua_pushnumber(L, Mouse().X());
    return 1;
}

int GetPressX(lua_State* L)
{
    lua_pushnumber(L, Mouse().PressX());
    return 1;
}

int GetPressY(lua_State* L)
{
    lua_pushnumber(L, Mouse().PressY());
    return 1;
}

int GetY(lua_State* L)
{
    lua_pushnumber(L, Mouse().Y());
    return 1;
}

int Down(lua_State* L)
{
    lua_pushnumber(L, Mouse().WentDown());
    return 1;
}

int Press(lua_State* L)
{
    lua_pushnumber(L, Mouse().Held());
    return 1;
}

int MouseReset(lua_State*)
{
    Mouse().ForgetButtons();
    return 0;
}

int SetPos(lua_State* L)
{
    Mouse().SetPos(GLua_CheckInt(L, 1), GLua_CheckInt(L, 2));
    return 0;
}

int SetHWND(lua_State* L)
{
    // Handles travel through scripts as numbers; one no window can have reads as 0.
    Mouse().SetWindow(GSys_ToHandle(luaL_checknumber(L, 1)));
    return 0;
}

int PushState(lua_State* L, GMouseButton button)
{
    lua_pushnumber(L, Mouse().State(button));
    return 1;
}

int LState(lua_State* L)
{
    return PushState(L, GMouseButton::Left);
}

int MState(lua_State* L)
{
    return PushState(L, GMouseButton::Middle);
}

int RState(lua_State* L)
{
    return PushState(L, GMouseButton::Right);
}

int PostUpdate(lua_State*)
{
    Mouse().PostUpdate();
    return 0;
}

const GLuaFunc kMouseFunctions[] = {
    {"GMouse_Update", MouseUpdate, "()", "Takes the buttons' states for this frame."},
    {"GMouse_GetX", GetX, "() -> x", "The cursor's x in the game's pixels."},
    {"GMouse_GetY", GetY, "() -> y", "The cursor's y in the game's pixels."},
    {"GMouse_GetPressX", GetPressX, "() -> x",
     "The cursor's x when a button last went down, as the press came (the frame's x may be later)."},
    {"GMouse_GetPressY", GetPressY, "() -> y", "The cursor's y when a button last went down, as the press came."},
    {"GMouse_Down", Down, "() -> button", "The button that went down this frame: 2 right, 1 left, 0 none."},
    {"GMouse_Press", Press, "() -> button", "The button held this frame: 2 right, 1 left, 0 none."},
    {"GMouse_Reset", MouseReset, "()", "Forgets the buttons' down and held states."},
    {"GMouse_SetPos", SetPos, "(x, y)", "Moves the cursor to that point of the game's picture."},
    {"GMouse_SetHWND", SetHWND, "(window)", "Tells the mouse which window is the game's."},
    {"GMouse_LState", LState, "() -> state", "The left button: 0 none, 1 down, 2 double click, 3 held, 4 up."},
    {"GMouse_MState", MState, "() -> state", "The middle button: 0 none, 1 down, 2 double click, 3 held, 4 up."},
    {"GMouse_RState", RState, "() -> state", "The right button: 0 none, 1 down, 2 double click, 3 held, 4 up."},
    {"GControl_PostUpdate", PostUpdate, "()", "Ends the frame's input: the buttons' one-frame states are spent."},
};

}  // namespace

void GKeyboard_Register(lua_State* L)
{
    GLua_Register(L, kKeyboardFunctions);
}

void GMouse_Register(lua_State* L)
{
    GLua_Register(L, kMouseFunctions);
}
