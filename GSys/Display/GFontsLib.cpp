#include "GSys/Display/GFontsLib.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <lua.hpp>
#include <memory>
#include <optional>
#include <string>

#include "GSys/Core/GError.h"
#include "GSys/Core/GMem.h"
#include "GSys/Display/GFonts.h"
#include "GSys/Files/GFile.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Lua/GLua.h"

namespace {

std::string_view CheckText(lua_State* L, int arg)
{
    std::size_t length;
    const char* text = luaL_checklstring(L, arg, &length);
    return {text, length};
}

std::uint16_t CheckColour(lua_State* L, int arg)
{
    return static_cast<std::uint16_t>(GLua_CheckInt(L, arg));
}

int Register(lua_State* L)
{
    const std::string_view picture = CheckText(L, 1), language = CheckText(L, 2);
    const int spacing = lua_isnoneornil(L, 3) ? 1 : GLua_CheckInt(L, 3);
    lua_pushnumber(L, GFonts::Register(picture, language, spacing));
    return 1;
}

int PutXY(lua_State* L)
{
    const int font = GLua_CheckInt(L, 1), x = GLua_CheckInt(L, 2), y = GLua_CheckInt(L, 3);
    const std::string_view text = CheckText(L, 4);
    GFonts::DrawText(font, x, y, text, CheckColour(L, 5), -1, GFonts::kDefaultValue);
    return 0;
}

int FXPutXY(lua_State* L)
{
    const int font = GLua_CheckInt(L, 1), x = GLua_CheckInt(L, 2), y = GLua_CheckInt(L, 3);
    const std::string_view text = CheckText(L, 4);
    const std::uint16_t colour = CheckColour(L, 5);
    GFonts::DrawText(font, x, y, text, colour, GLua_CheckInt(L, 6), GLua_CheckInt(L, 7));
    return 0;
}

int PutXY2(lua_State* L)
{
    const int font = GLua_CheckInt(L, 1), x = GLua_CheckInt(L, 2), y = GLua_CheckInt(L, 3);
    const std::string_view text = CheckText(L, 4);
    GFonts::DrawOutlined(font, x, y, text, CheckColour(L, 5));
    return 0;
}

int TextWidth(lua_State* L)
{
    const int font = GLua_CheckInt(L, 1);
    lua_pushnumber(L, GFonts::TextWidth(font, CheckText(L, 2)));
    return 1;
}

int Div(lua_State* L)
{
    const int font = GLua_CheckInt(L, 1);
    const std::string_view text = CheckText(L, 2);
    lua_pushnumber(L, static_cast<lua_Number>(GFonts::SplitPoint(font, text, GLua_CheckInt(L, 3))));
    return 1;
}

int GetHeight(lua_State* L)
{
    lua_pushnumber(L, GFonts::Height(GLua_CheckInt(L, 1)));
    return 1;
}

const GLuaFunc kFontFunctions[] = {
    {"GF_Register", Register, "(picture, layout, spacing) -> font",
     "Loads a bitmap font from its picture and its letter layout file (spacing 1 when left out); -1 when it fails."},
    {"GF_PutXY", PutXY, "(font, x, y, text, colour)", "Writes the text."},
    {"GF_FXPutXY", FXPutXY, "(font, x, y, text, colour, mode, value)", "Writes the text in a drawing mode."},
    {"GF_PutXY2", PutXY2, "(font, x, y, text, colour)", "Writes the text with a dark outline."},
    {"GF_TextWidth", TextWidth, "(font, text) -> width", "Width of the text in pixels."},
    {"GF_Div", Div, "(font, text, width) -> index", "Where to break the text so that its first part fits the width."},
    {"GF_GetHeight", GetHeight, "(font) -> height", "Height of the font's lines in pixels."},
};

}  // namespace

void GFonts_Register(lua_State* L)
{
    GLua_Register(L, kFontFunctions);
}
