#include "GSys/Sprites/GSprLib.h"

#include <climits>
#include <cstdint>
#include <lua.hpp>

#include "GSys/Core/GError.h"
#include "GSys/Films/GSurfAVI.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Sound/GSoundKit.h"
#include "GSys/Sprites/GSpr.h"
#include "GSys/Sprites/GSprIndex.h"

namespace {

// The sprite scripts name as -5 while its ".inf" files run.
constexpr int kLoadingSprite = -5;

// The loaded sprite at a cache index (or -5), or null.
GSpr* SpriteAt(lua_State* L, int arg)
{
    const int index = GLua_CheckInt(L, arg);
    if (index == kLoadingSprite)
        return GSpr::Loading();
    CacheObj* object = GCache::Instance().Get(index);
    return object && object->IsSprite() && object->IsLoaded() ? static_cast<GSpr*>(object) : nullptr;
}

int OptInt(lua_State* L, int arg, int fallback)
{
    return lua_isnoneornil(L, arg) ? fallback : GLua_CheckInt(L, arg);
}

// Arguments are all read before anything is made: a wrong one raises a script
// error that leaves the function without running destructors.
int Load(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const bool keep = OptInt(L, 2, 0) != 0;
    const int index = GSpr::RegisterNamed(name);
    if (CacheObj* object = GCache::Instance().Peek(index))
        object->SetKeep(keep);
    lua_pushnumber(L, index);
    return 1;
}

int Unload(lua_State* L)
{
    CacheObj* object = GCache::Instance().Get(GLua_CheckInt(L, 1));
    if (object && !object->Keep())
        object->Evict();
    return 0;
}

int Put(lua_State* L, bool absolute)
{
    const int x = GLua_CheckInt(L, 2), y = GLua_CheckInt(L, 3), animation = GLua_CheckInt(L, 4);
    const int frame = GLua_CheckInt(L, 5), mode = GLua_CheckInt(L, 6), value = OptInt(L, 7, 50);
    if (GSpr* sprite = SpriteAt(L, 1))
        sprite->PutFrame(x, y, animation, frame, mode, nullptr, absolute, value);
    return 0;
}

int PutXY(lua_State* L) { return Put(L, false); }
int APutXY(lua_State* L) { return Put(L, true); }

// The seventh argument is the absolute flag for GFX_PutRectXY and the value
// for GFX_APutRectXY.
int PutRect(lua_State* L, bool alwaysAbsolute)
{
    const int x = GLua_CheckInt(L, 2), y = GLua_CheckInt(L, 3), animation = GLua_CheckInt(L, 4);
    const int frame = GLua_CheckInt(L, 5), mode = GLua_CheckInt(L, 6), seventh = OptInt(L, 7, 50);
    const GRect rect{GLua_CheckInt(L, 8), GLua_CheckInt(L, 9), GLua_CheckInt(L, 10), GLua_CheckInt(L, 11)};
    const bool absolute = alwaysAbsolute || seventh != 0;
    if (GSpr* sprite = SpriteAt(L, 1))
        sprite->PutFrame(x, y, animation, frame, mode, &rect, absolute, alwaysAbsolute ? seventh : 50);
    return 0;
}

int PutRectXY(lua_State* L) { return PutRect(L, false); }
int APutRectXY(lua_State* L) { return PutRect(L, true); }

int PutXYZ(lua_State* L)
{
    const int x = GLua_CheckInt(L, 2), y = GLua_CheckInt(L, 3), z = GLua_CheckInt(L, 4);
    const int animation = GLua_CheckInt(L, 5), frame = GLua_CheckInt(L, 6), mode = GLua_CheckInt(L, 7);
    const int value = OptInt(L, 8, 50);
    if (GSpr* sprite = SpriteAt(L, 1))
        sprite->PutFrameZ(x, y, z, animation, frame, mode, value);
    return 0;
}

int Hit(lua_State* L, bool absolute)
{
    const int animation = GLua_CheckInt(L, 2), frame = GLua_CheckInt(L, 3);
    const int x = GLua_CheckInt(L, 4), y = GLua_CheckInt(L, 5);
    GSpr* sprite = SpriteAt(L, 1);
    GLua_PushBool(L, sprite && sprite->HitTest(animation, frame, absolute, x, y));
    return 1;
}

int HitTest(lua_State* L) { return Hit(L, false); }
int AHitTest(lua_State* L) { return Hit(L, true); }

int ACount(lua_State* L)
{
    GSpr* sprite = SpriteAt(L, 1);
    lua_pushnumber(L, sprite ? sprite->AnimationCount() : 0);
    return 1;
}

int AFind(lua_State* L)
{
    const char* name = luaL_checkstring(L, 2);
    GSpr* sprite = SpriteAt(L, 1);
    lua_pushnumber(L, sprite ? sprite->FindAnimation(name) : -1);
    return 1;
}

const GAnimation* AnimationAt(lua_State* L)
{
    const int index = GLua_CheckInt(L, 2);
    GSpr* sprite = SpriteAt(L, 1);
    return sprite ? sprite->Animation(index) : nullptr;
}

int AGetName(lua_State* L)
{
    const GAnimation* animation = AnimationAt(L);
    if (!animation)
        return 0;
    lua_pushstring(L, animation->name.c_str());
    return 1;
}

int AGetFrmCount(lua_State* L)
{
    const GAnimation* animation = AnimationAt(L);
    lua_pushnumber(L, animation ? static_cast<double>(animation->frames.size()) : 0);
    return 1;
}

int AGetFPS(lua_State* L)
{
    const GAnimation* animation = AnimationAt(L);
    lua_pushnumber(L, animation ? animation->fps : 0);
    return 1;
}

int AGetFrmExtent(lua_State* L)
{
    const int animation = GLua_CheckInt(L, 2), frame = GLua_CheckInt(L, 3);
    GSpr* sprite = SpriteAt(L, 1);
    const GSurface* surface = sprite ? sprite->GetFrame(animation, frame) : nullptr;
    const GAnimation* a = sprite ? sprite->Animation(animation) : nullptr;
    lua_pushnumber(L, surface ? surface->Width() : 0);
    lua_pushnumber(L, surface ? surface->Height() : 0);
    lua_pushnumber(L, surface ? static_cast<double>(a->offsetX) - surface->hotX : 0);
    lua_pushnumber(L, surface ? static_cast<double>(a->offsetY) - surface->hotY : 0);
    return 4;
}

GAnimation* NamedAnimation(lua_State* L)
{
    const char* name = luaL_checkstring(L, 2);
    GSpr* sprite = SpriteAt(L, 1);
    return sprite ? sprite->Animation(sprite->FindAnimation(name)) : nullptr;
}

int ASetFPS(lua_State* L)
{
    const int fps = GLua_CheckInt(L, 3);
    if (GAnimation* animation = NamedAnimation(L))
        animation->fps = fps;
    return 0;
}

int SetFPS(lua_State* L)
{
    const int fps = GLua_CheckInt(L, 2);
    if (GSpr* sprite = SpriteAt(L, 1))
        sprite->SetFPSAll(fps);
    return 0;
}

int ASetOffset(lua_State* L)
{
    const int x = GLua_CheckInt(L, 3), y = GLua_CheckInt(L, 4);
    if (GAnimation* animation = NamedAnimation(L)) {
        animation->offsetX = x;
        animation->offsetY = y;
    }
    return 0;
}

int AAddSndFX(lua_State* L)
{
    const int sprite = GLua_CheckInt(L, 1);
    const char* animation = luaL_checkstring(L, 2);
    const int frame = GLua_CheckInt(L, 3);
    const char* sound = luaL_checkstring(L, 4);
    if (sprite == kLoadingSprite && GSoundKit::Current())
        GSoundKit::Current()->AddEffect(animation, frame, sound);
    return 0;
}

int AGetSndFX(lua_State* L)
{
    const int frame = GLua_CheckInt(L, 3), previous = GLua_CheckInt(L, 4);
    auto* given = reinterpret_cast<GSoundKit*>(lua_isnoneornil(L, 5) ? 0 : GSys_ToHandle(luaL_checknumber(L, 5)));
    const GAnimation* animation = AnimationAt(L);
    GSpr* sprite = SpriteAt(L, 1);
    const GSoundKit* kit = GSoundKit::IsKit(given) ? given : sprite ? sprite->kit : nullptr;
    if (!animation || !kit)
        return 0;
    const std::string sound = kit->PickEffect(animation->name, frame, previous);
    if (sound.empty())
        return 0;
    lua_pushstring(L, sound.c_str());
    return 1;
}

int GetSoundKit(lua_State* L)
{
    const GSoundKit* kit = GSoundKit::Find(luaL_checkstring(L, 1));
    lua_pushnumber(L, static_cast<double>(reinterpret_cast<std::uintptr_t>(kit)));
    return 1;
}

GSurface* FrameAt(lua_State* L)
{
    const int animation = GLua_CheckInt(L, 2), frame = GLua_CheckInt(L, 3);
    GSpr* sprite = SpriteAt(L, 1);
    return sprite ? sprite->GetFrame(animation, frame) : nullptr;
}

int Scale(lua_State* L)
{
    const int width = GLua_CheckInt(L, 4), height = GLua_CheckInt(L, 5);
    GSurface* surface = FrameAt(L);
    if (surface && !surface->Resize(width, height))
        GSys_Error("GFX_Scale: a frame of %d x %d cannot be made", width, height);
    return 0;
}

int Save(lua_State* L)
{
    const char* path = luaL_checkstring(L, 4);
    if (GSurface* surface = FrameAt(L))
        surface->SaveBMP(path);
    return 0;
}

// A film sprite shows its next frame; answers 1 when the film has just ended
// and starts over.
int NextFrame(lua_State* L)
{
    GSpr* sprite = SpriteAt(L, 1);
    auto* film = dynamic_cast<GSurfAVI*>(sprite ? sprite->GetFrame(0, 0) : nullptr);
    if (!film || !film->Advance(1))
        return 0;
    lua_pushnumber(L, 1);
    return 1;
}

int GetScreen(lua_State* L)
{
    const GRect area{GLua_CheckInt(L, 1), GLua_CheckInt(L, 2), GLua_CheckInt(L, 3), GLua_CheckInt(L, 4)};
    lua_pushnumber(L, GSpr::AddScreenCopy(area));
    return 1;
}

int Fill(lua_State* L, bool absolute)
{
    const GRect area{GLua_CheckInt(L, 2), GLua_CheckInt(L, 3), GLua_CheckInt(L, 4), GLua_CheckInt(L, 5)};
    const int animation = GLua_CheckInt(L, 6), frame = GLua_CheckInt(L, 7), mode = GLua_CheckInt(L, 8);
    if (GSpr* sprite = SpriteAt(L, 1))
        sprite->FillArea(area, animation, frame, mode, absolute);
    return 0;
}

int FillPattern(lua_State* L) { return Fill(L, false); }
int AFillPattern(lua_State* L) { return Fill(L, true); }

// A grid of tiles; tile k shows the frame the table's k-th element names.
int PutFOWXY(lua_State* L)
{
    const int x = GLua_CheckInt(L, 2), y = GLua_CheckInt(L, 3), animation = GLua_CheckInt(L, 4);
    luaL_checktype(L, 5, LUA_TTABLE);
    const int columns = GLua_CheckInt(L, 6), rows = GLua_CheckInt(L, 7);
    const int mode = GLua_CheckInt(L, 8), value = OptInt(L, 9, 50);
    if (GSpr* sprite = SpriteAt(L, 1)) {
        sprite->PutGrid(x, y, animation, columns, rows, mode, value, [L](std::int64_t tile) {
            if (tile > INT_MAX)
                return -1;
            lua_rawgeti(L, 5, static_cast<int>(tile));
            const int frame = lua_isnumber(L, -1) ? GLua_ToInt(lua_tonumber(L, -1)) : -1;
            lua_pop(L, 1);
            return frame;
        });
    }
    return 0;
}

int GenerateLayersDesc(lua_State*)
{
    GSprIndex::Generate();
    return 0;
}

int EnableLayersDesc(lua_State* L)
{
    GDisplay::Instance().layersDescription = GLua_CheckInt(L, 1) != 0;
    return 0;
}

int PrecacheAllLayers(lua_State*)
{
    GSprIndex::PrecacheAll();
    return 0;
}

const GLuaFunc kSpriteFunctions[] = {
    {"GFX_PutFOWXY", PutFOWXY},
    {"GFX_FillPattern", FillPattern},
    {"GFX_AFillPattern", AFillPattern},
    {"GFX_Load", Load},
    {"GFX_Unload", Unload},
    {"GFX_PutXY", PutXY},
    {"GFX_APutXY", APutXY},
    {"GFX_PutRectXY", PutRectXY},
    {"GFX_APutRectXY", APutRectXY},
    {"GFX_PutXYZ", PutXYZ},
    {"GFX_HitTest", HitTest},
    {"GFX_AHitTest", AHitTest},
    {"GFX_ACount", ACount},
    {"GFX_AFind", AFind},
    {"GFX_AGetName", AGetName},
    {"GFX_AGetFrmCount", AGetFrmCount},
    {"GFX_AGetFrmExtent", AGetFrmExtent},
    {"GFX_AGetFPS", AGetFPS},
    {"GFX_ASetFPS", ASetFPS},
    {"GFX_SetFPS", SetFPS},
    {"GFX_ASetOffset", ASetOffset},
    {"GFX_AAddSndFX", AAddSndFX},
    {"GFX_AGetSndFX", AGetSndFX},
    {"GFX_GetSoundKit", GetSoundKit},
    {"GFX_Scale", Scale},
    {"GFX_Save", Save},
    {"GFX_NextFrame", NextFrame},
    {"GFX_GetScreen", GetScreen},
    {"GD_GenerateLayersDesc", GenerateLayersDesc},
    {"GD_EnableLayersDesc", EnableLayersDesc},
    {"GD_PrecacheAllLayers", PrecacheAllLayers},
};

}  // namespace

void GSpr_Register(lua_State* L)
{
    GLua_Register(L, kSpriteFunctions);
}
