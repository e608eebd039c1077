#include "GSys/Sound/GSoundLib.h"

#include <lua.hpp>

#include "GSys/Cache/GCache.h"
#include "GSys/Core/GError.h"
#include "GSys/Core/GException.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Sound/GSound.h"
#include "GSys/Sound/GSoundObj.h"

namespace {

// What GSnd_Load answers for no sound; scripts pass it back as "none".
constexpr int kNoSound = -1;

int OptInt(lua_State* L, int arg, int fallback)
{
    return lua_isnoneornil(L, arg) ? fallback : GLua_CheckInt(L, arg);
}

// The cached sound of the handle in argument 1, loaded on demand; null (and
// a line in the log, unless it is the "none" handle) when it is no sound.
GSoundObj* SoundAt(lua_State* L, const char* function)
{
    const int handle = GLua_CheckInt(L, 1);
    GCache& cache = GCache::Instance();
    const CacheObj* entry = cache.Peek(handle);
    if (!entry || !entry->IsSound()) {
        if (handle != kNoSound)
            GSys_Log("%s: %d is not a sound\n", function, handle);
        return nullptr;
    }
    return static_cast<GSoundObj*>(cache.Get(handle));
}

// The music channel in argument 1, or -1 (and a line in the log).
int ChannelAt(lua_State* L, const char* function)
{
    const int channel = GLua_CheckInt(L, 1);
    if (GSound::IsChannel(channel))
        return channel;
    GSys_Log("%s: %d is not a music channel (0 to %d)\n", function, channel, GSound::kChannels - 1);
    return -1;
}

// Drops the sound's buffer; the entry stays and loads again when next used.
void Unload(int handle, const char* function)
{
    CacheObj* entry = GCache::Instance().Peek(handle);
    if (entry && entry->IsSound())
        entry->Evict();
    else if (handle != kNoSound)
        GSys_Log("%s: %d is not a sound\n", function, handle);
}

int Init(lua_State*)
{
    // The window does not matter here: the device plays for the process.
    try {
        GSound::Instance().Init();
    } catch (const Exception& error) {
        GSys_Error("%s", error.text());
    }
    return 0;
}

int Release(lua_State*)
{
    GSound::Instance().Reset();
    return 0;
}

// Every argument is read before the name becomes a text object: a wrong one
// raises a script error, which leaves without running destructors.
int Sound(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const int volume = OptInt(L, 2, GSound::kMaxVolume), pan = OptInt(L, 3, 0);
    GSound::Instance().PlaySound(name, volume, pan);
    return 0;
}

int Volume(lua_State* L)
{
    GSound::Instance().SetVolumes(GLua_CheckInt(L, 1), GLua_CheckInt(L, 2));
    return 0;
}

int SndLoad(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const int old = OptInt(L, 2, kNoSound);
    Unload(old, "GSnd_Load");
    int handle = kNoSound;
    if (*name)
        handle = GCache::Instance().Register(GFileManager::Resolve(GFileManager::kSound, name),
                                             [] { return G_NEW(GSoundObj); });
    lua_pushnumber(L, handle);
    return 1;
}

int SndPlay(lua_State* L)
{
    if (GSoundObj* sound = SoundAt(L, "GSnd_Play"))
        GSound::Instance().Play(*sound, OptInt(L, 2, 0) > 0);
    return 0;
}

int SndStop(lua_State* L)
{
    if (GSoundObj* sound = SoundAt(L, "GSnd_Stop"))
        sound->Stop();
    return 0;
}

int SndUnload(lua_State* L)
{
    Unload(GLua_CheckInt(L, 1), "GSnd_Unload");
    return 0;
}

int SndVol(lua_State* L)
{
    if (GSoundObj* sound = SoundAt(L, "GSnd_Vol"))
        GSound::Instance().SetVolume(*sound, GLua_CheckInt(L, 2));
    return 0;
}

int SndPan(lua_State* L)
{
    if (GSoundObj* sound = SoundAt(L, "GSnd_Pan"))
        sound->SetPan(GLua_CheckInt(L, 2));
    return 0;
}

int Music(lua_State* L)
{
    const int channel = ChannelAt(L, "GS_Music");
    const char* name = luaL_checkstring(L, 2);
    // Only 1 loops; 0 and every other value play the track once.
    const bool loop = OptInt(L, 3, 1) == 1;
    // A stream that cannot be played is reported; the game goes on.
    try {
        GSound::Instance().PlayMusic(channel, name, loop);
    } catch (const Exception& error) {
        GSys_Error("%s", error.text());
    }
    return 0;
}

int MusicIsPlaying(lua_State* L)
{
    GLua_PushBool(L, GSound::Instance().IsMusicPlaying(ChannelAt(L, "GS_MusicIsPlaying")));
    return 1;
}

int MusicVolume(lua_State* L)
{
    GSound::Instance().SetMusicVolume(ChannelAt(L, "GS_MusicVolume"), GLua_CheckInt(L, 2));
    return 0;
}

int MusicPan(lua_State* L)
{
    GSound::Instance().SetMusicPan(ChannelAt(L, "GS_MusicPan"), GLua_CheckInt(L, 2));
    return 0;
}

int MusicPause(lua_State* L)
{
    GSound::Instance().PauseMusic(ChannelAt(L, "GS_MusicPause"));
    return 0;
}

int MusicContinue(lua_State* L)
{
    GSound::Instance().ContinueMusic(ChannelAt(L, "GS_MusicContinue"));
    return 0;
}

const GLuaFunc kSoundFunctions[] = {
    {"GS_Init", Init, "(window)", "Opens the sound output; without a device the game goes on silent."},
    {"GS_Release", Release, "()", "Stops every sound and music channel and closes the sound output."},
    {"GS_Sound", Sound, "(name, volume, pan)",
     "Plays an effect (data/sound/<name>.wav) once; volume 0 to 100, pan -100 to 100."},
    {"GS_Volume", Volume, "(effects, music)", "Master volumes of effects and music, 0 to 100."},
    {"GSnd_Load", SndLoad, "(name, old) -> sound",
     "Loads data/sound/<name>.wav to play often and unloads the old one (unless -1); -1 for no name."},
    {"GSnd_Play", SndPlay, "(sound, loop)", "Plays a loaded sound, looping when loop > 0."},
    {"GSnd_Stop", SndStop, "(sound)", "Stops a loaded sound and rewinds it."},
    {"GSnd_Unload", SndUnload, "(sound)", "Frees a loaded sound's samples; it loads again when played."},
    {"GSnd_Vol", SndVol, "(sound, volume)", "Volume of a loaded sound, 0 to 100."},
    {"GSnd_Pan", SndPan, "(sound, pan)", "Pan of a loaded sound, -100 left to 100 right."},
    {"GS_Music", Music, "(channel, name, loop)",
     "Plays data/music/<name>.ogg on a music channel (0 to 2); loops unless loop is given and not 1."},
    {"GS_MusicIsPlaying", MusicIsPlaying, "(channel) -> 1 or 0", "Whether the channel plays."},
    {"GS_MusicVolume", MusicVolume, "(channel, volume)", "Volume of a music channel, 0 to 100."},
    {"GS_MusicPan", MusicPan, "(channel, pan)", "Pan of a music channel, -100 to 100."},
    {"GS_MusicPause", MusicPause, "(channel)", "Pauses a music channel."},
    {"GS_MusicContinue", MusicContinue, "(channel)", "Goes on with a paused music channel."},
};

}  // namespace

void GS_Register(lua_State* L)
{
    GLua_Register(L, kSoundFunctions);
}
