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
    {"GK_CharsBuf", CharsBuf},
    {"GK_Update", KeyUpdate},
    {"GK_Key", Key},
    {"GK_Reset", KeyReset},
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
    {"GMouse_Update", MouseUpdate},
    {"GMouse_GetX", GetX},
    {"GMouse_GetY", GetY},
    {"GMouse_Down", Down},
    {"GMouse_Press", Press},
    {"GMouse_Reset", MouseReset},
    {"GMouse_SetPos", SetPos},
    {"GMouse_SetHWND", SetHWND},
    {"GMouse_LState", LState},
    {"GMouse_MState", MState},
    {"GMouse_RState", RState},
    {"GControl_PostUpdate", PostUpdate},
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
