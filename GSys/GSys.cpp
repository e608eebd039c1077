/*
 * Starts and stops the engine's services from two ordered tables: GSys_Start runs stage 1,
 * GSys_StartModules stage 2, and GSys_Shutdown stops every service whose start was attempted,
 * newest first. Opening Lua, registering the script function tables and registering the packs are
 * entries like any other, so they happen in table order. GSys_PrintReference uses the same
 * start-up with optional packs to print the registered functions as Markdown.
 */
#include "GSys/GSys.h"

#include <cstdio>
#include <cstring>
#include <lua.hpp>
#include <optional>
#include <string>
#include <vector>

#include "GSys/Cache/GCache.h"
#include "GSys/Cache/GCacheLib.h"
#include "GSys/Core/GError.h"
#include "GSys/Core/GException.h"
#include "GSys/Core/GMem.h"
#include "GSys/Display/GConsole.h"
#include "GSys/Display/GConsoleLib.h"
#include "GSys/Display/GDrawLib.h"
#include "GSys/Display/GFonts.h"
#include "GSys/Display/GFontsLib.h"
#include "GSys/Display/GWeather.h"
#include "GSys/Files/GFileLib.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Files/GScriptFiles.h"
#include "GSys/Files/GZipPack.h"
#include "GSys/Files/GZipWriter.h"
#include "GSys/Input/GInput.h"
#include "GSys/Input/GInputLib.h"
#include "GSys/Input/GTimer.h"
#include "GSys/Input/GTimerLib.h"
#include "GSys/Lua/GBaseLib.h"
#include "GSys/Lua/GHost.h"
#include "GSys/Lua/GHostLib.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Lua/GLuaReference.h"
#include "GSys/Lua/GMemLib.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Pictures/GSurfBZLib.h"
#include "GSys/Sound/GSound.h"
#include "GSys/Sound/GSoundKit.h"
#include "GSys/Sound/GSoundLib.h"
#include "GSys/Sprites/GAnimData.h"
#include "GSys/Sprites/GSprLib.h"
#include "GSys/World/GArea.h"
#include "GSys/World/GAreaLib.h"
#include "GSys/World/GMap.h"
#include "GSys/World/GMapLib.h"

namespace {

// Set by GSys_Start before any pack is registered; RegisterPacks reads packsOptional.
GSysOptions gOptions;

// Function tables are registered in this order; a later table replaces a
// global of the same name. The display library is three tables: backgrounds,
// the display itself, and sprites.
const GLuaRegistrar kStage1Tables[] = {
    GBase_Register,
    GFL_Register,
    GSurfBZ_Register,
    GDrawLib_Register,
    GSpr_Register,
    GTimer_Register,
    GKeyboard_Register,
    GMouse_Register,
    GFonts_Register,
};
// Registered only when GSys_StartModules runs, after all of stage 1's tables.
const GLuaRegistrar kStage2Tables[] = {
    GMap_Register,
    GArea_Register,
    GCache_Register,
    GMem_Register,
    GConsole_Register,
    GS_Register,
};

// zip picks a GZipPack over a plain GPack; required is passed on unless the options make packs
// optional.
struct PackSlot {
    const char* file;
    const char* prefix;
    bool zip;
    bool required;
};

// The order decides which pack serves a path: the first whose prefix occurs in it.
const PackSlot kStage1Packs[] = {
    {"logic.kre", "logic/", true, true},
    {"text.kre", "data/text/", true, true},
};
// animdata and animdesc precede graphic because "data/graphic/" also occurs in their paths:
// "data/graphic/animdata/x" goes to animdata.kre. animdata.kre is the only pack that may be
// missing even when packs are not optional.
const PackSlot kStage2Packs[] = {
    {"animdata.kre", "data/graphic/animdata/", true, false},
    {"animdesc.kre", "data/graphic/animdesc/", true, true},
    {"graphic.kre", "data/graphic/", true, true},
    {"levels.kre", "data/levels/", true, true},
    {"sound.kre", "data/sound/", false, true},
    {"music.kre", "data/music/", false, true},
    {"speech.kre", "speech/", false, true},
};

template <std::size_t N>
void RegisterTables(const GLuaRegistrar (&tables)[N])
{
    for (GLuaRegistrar registrar : tables)
        registrar(GLua_State());
}

template <std::size_t N>
void RegisterPacks(const PackSlot (&slots)[N])
{
    for (const PackSlot& slot : slots) {
        GPack* pack = slot.zip ? G_NEW(GZipPack) : G_NEW(GPack);
        // GSys_PrintReference sets packsOptional, so there every pack is registered as not
        // required.
        GFileManager::Instance().RegisterPack(pack, slot.file, slot.prefix, slot.required && !gOptions.packsOptional);
    }
}

// Scripts that are not on disk come from the packs, whole.
std::optional<GString> ReadPackedScript(const char* fileName)
{
    return GFileManager::Instance().ReadWhole(fileName);
}

void StartLua()
{
    GLua_Open();
    GLua_SetPackedReader(ReadPackedScript);
    // While Lua is open, the error reporter's brake is GHost_RequestClose.
    GErrorReporter::Instance().SetBrake(GHost_RequestClose);
}

void StopLua()
{
    GLua_Close();
    // The reader and brake are cleared only after the state has closed.
    GLua_SetPackedReader(nullptr);
    GErrorReporter::Instance().SetBrake(nullptr);
}

void StopInput()
{
    GKeyboard::Instance().Reset();
    GMouse::Instance().Reset();
    GTimer::Instance().Reset();
}

void StopDisplayLibrary()
{
    GDisplay::Instance().ReleaseSurfaces();
    GWeather::Instance().Reset();
}

void StopScriptFiles()
{
    GScriptFiles::Instance().Reset();
    GZipWriter::Instance().Close();
}

void StartConsole()
{
    GConsole::Instance().Load();
}

void StopConsole()
{
    GConsole::Instance().Save();
    GConsole::Instance().Reset();
}

// One engine service: what starts it and what stops it (either may be none).
struct Service {
    const char* name;
    void (*start)();
    void (*stop)();
};

// The services in start order; shut-down runs the started ones backwards.
const Service kStage1[] = {
    {"input and clock", nullptr, StopInput},
    {"files", nullptr, [] { GFileManager::Instance().Reset(); }},
    {"fonts", nullptr, GFonts::Reset},
    // Sprites point at sound kits: both go together.
    {"cache and sound kits", nullptr, [] {
         GCache::Instance().Reset();
         GSoundKit::Reset();
     }},
    {"script files", nullptr, StopScriptFiles},
    {"display library", nullptr, StopDisplayLibrary},
    {"lua", StartLua, StopLua},
    {"stage 1 functions", [] { RegisterTables(kStage1Tables); }, nullptr},
    {"stage 1 packs", [] { RegisterPacks(kStage1Packs); }, nullptr},
};
// Pushed after stage 1, so on shut-down the console is saved first and the world is reset last of
// stage 2; then Lua closes before the display library, files and input are released.
const Service kStage2[] = {
    {"world", nullptr, [] {
         GAreas::Instance().Reset();
         GMap::Instance().Reset();
     }},
    {"stage 2 functions", [] { RegisterTables(kStage2Tables); }, nullptr},
    // Started by the game's GS_Init; released here if the game did not.
    {"sound", nullptr, [] { GSound::Instance().Reset(); }},
    {"stage 2 packs", [] { RegisterPacks(kStage2Packs); }, nullptr},
    {"sprite data", [] { GAnimData::Instance().Open(); }, [] { GAnimData::Instance().Close(); }},
    {"console", StartConsole, StopConsole},
};

// Services whose start was attempted, in start order; GSys_Shutdown consumes it from the back.
GVector<const Service*> gStarted;

template <std::size_t N>
void StartServices(const Service (&services)[N])
{
    for (const Service& service : services) {
        // Counted before it starts: a start that throws half-way is still stopped.
        gStarted.push_back(&service);
        if (service.start)
            service.start();
    }
}

}  // namespace

void GSys_Start(const GSysOptions& options)
{
    gOptions = options;
    StartServices(kStage1);
}

void GSys_StartModules()
{
    StartServices(kStage2);
}

void GSys_Shutdown()
{
    while (!gStarted.empty()) {
        // Popped before stop runs, so each service is stopped at most once and a second shut-down
        // does nothing.
        const Service* service = gStarted.back();
        gStarted.pop_back();
        if (service->stop)
            service->stop();
    }
}

std::vector<std::string> GSys_PackFiles()
{
    std::vector<std::string> files;
    // Stage 1 names then stage 2, each in table order: nine files.
    for (const PackSlot& slot : kStage1Packs)
        files.emplace_back(slot.file);
    for (const PackSlot& slot : kStage2Packs)
        files.emplace_back(slot.file);
    return files;
}

int GSys_PrintReference(const char* program, const char* intro, void (*registerMore)(lua_State*))
{
    int status = 0;
    try {
        // Optional packs mean a missing pack is registered as not required.
        GSys_Start({.packsOptional = true});
        GSys_StartModules();
        KRE_Register(GLua_State());
        if (registerMore)
            registerMore(GLua_State());
        // Lists every function registered so far, including those of KRE_Register and
        // registerMore.
        std::fputs(GLuaReference_Markdown(GLua_Registered(), intro).c_str(), stdout);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.text());
        status = 1;
    }
    // Shut-down runs after success and after a caught Exception, which prints its message and
    // makes the status 1.
    GSys_Shutdown();
    return status;
}
