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
    {"GFX_PutFOWXY", PutFOWXY, "(sprite, x, y, animation, frames, columns, rows, mode, value)",
     "A grid of tiles, each showing the frame its element of the table frames names (row by row, from 1)."},
    {"GFX_FillPattern", FillPattern, "(sprite, left, top, right, bottom, animation, frame, mode)",
     "Fills the rectangle with copies of the frame."},
    {"GFX_AFillPattern", AFillPattern, "(sprite, left, top, right, bottom, animation, frame, mode)",
     "Fills the rectangle with copies of the frame, at screen positions."},
    {"GFX_Load", Load, "(path, keep) -> sprite",
     "Loads a sprite or picture below data/graphic/; keep not 0 keeps it in memory; -1 when it fails."},
    {"GFX_Unload", Unload, "(sprite)", "Frees the sprite's pictures unless it is kept; it loads again when drawn."},
    {"GFX_PutXY", PutXY, "(sprite, x, y, animation, frame, mode, value)",
     "Draws a frame at its offset from (x, y) (value 50 when left out)."},
    {"GFX_APutXY", APutXY, "(sprite, x, y, animation, frame, mode, value)",
     "Draws a frame with its top left corner at (x, y)."},
    {"GFX_PutRectXY", PutRectXY, "(sprite, x, y, animation, frame, mode, absolute, left, top, right, bottom)",
     "Draws part of a frame; at (x, y) itself when absolute is not 0."},
    {"GFX_APutRectXY", APutRectXY, "(sprite, x, y, animation, frame, mode, value, left, top, right, bottom)",
     "Draws part of a frame with its corner at (x, y)."},
    {"GFX_PutXYZ", PutXYZ, "(sprite, x, y, z, animation, frame, mode, value)",
     "Draws a frame at depth z, hidden where something nearer was drawn."},
    {"GFX_HitTest", HitTest, "(sprite, animation, frame, x, y) -> 1 or 0",
     "Whether (x, y), relative to the frame's offset, falls on a visible pixel."},
    {"GFX_AHitTest", AHitTest, "(sprite, animation, frame, x, y) -> 1 or 0",
     "Whether (x, y), relative to the frame's corner, falls on a visible pixel."},
    {"GFX_ACount", ACount, "(sprite) -> count", "Number of animations; 0 when it is no sprite."},
    {"GFX_AFind", AFind, "(sprite, name) -> animation", "The animation of that name; -1 when none."},
    {"GFX_AGetName", AGetName, "(sprite, animation) -> name", "The animation's name; nil out of range."},
    {"GFX_AGetFrmCount", AGetFrmCount, "(sprite, animation) -> count", "Number of frames; 0 out of range."},
    {"GFX_AGetFrmExtent", AGetFrmExtent, "(sprite, animation, frame) -> left, top, right, bottom",
     "The frame's rectangle around its offset; four zeros when not found."},
    {"GFX_AGetFPS", AGetFPS, "(sprite, animation) -> fps", "Frames per second of the animation; 0 out of range."},
    {"GFX_ASetFPS", ASetFPS, "(sprite, name, fps)",
     "Frames per second of the named animation (sprite -5: the one loading now)."},
    {"GFX_SetFPS", SetFPS, "(sprite, fps)", "Frames per second of every animation (sprite -5: the one loading now)."},
    {"GFX_ASetOffset", ASetOffset, "(sprite, name, x, y)",
     "Offset of the named animation's frames (sprite -5: the one loading now)."},
    {"GFX_AAddSndFX", AAddSndFX, "(-5, name, frame, sound)",
     "In a sound-kit script: the animation's frame plays the sound."},
    {"GFX_AGetSndFX", AGetSndFX, "(sprite, animation, frame, previous, kit) -> sound",
     "The sound due between the previous frame and this one, from the kit (0: the sprite's own); nothing when none."},
    {"GFX_GetSoundKit", GetSoundKit, "(name) -> kit", "A loaded sound kit by name; 0 when none."},
    {"GFX_Scale", Scale, "(sprite, animation, frame, width, height)", "Resizes one frame."},
    {"GFX_Save", Save, "(sprite, animation, frame, path)", "Writes one frame to a BMP file."},
    {"GFX_NextFrame", NextFrame, "(sprite) -> 1 or nothing",
     "Advances a film sprite one frame; 1 when the film has just ended."},
    {"GFX_GetScreen", GetScreen, "(left, top, right, bottom) -> sprite",
     "Copies that part of the frame into a new sprite."},
    {"GD_GenerateLayersDesc", GenerateLayersDesc, "()", "Writes the index of the character layer sprites."},
    {"GD_EnableLayersDesc", EnableLayersDesc, "(flag)",
     "Layer sprites are found through their index (flag not 0) or not."},
    {"GD_PrecacheAllLayers", PrecacheAllLayers, "()", "Loads every layer sprite the index lists."},
};

}  // namespace

void GSpr_Register(lua_State* L)
{
    GLua_Register(L, kSpriteFunctions);
}
