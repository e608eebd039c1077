#include "GSys/GSys.h"

#include "GSys/GBase.h"
#include "GSys/GCommon/GCache.h"
#include "GSys/GConsole.h"
#include "GSys/GDraw/GDrawLib.h"
#include "GSys/GDraw/GFonts.h"
#include "GSys/GDraw/GSpr.h"
#include "GSys/GDraw/GSurfBZ.h"
#include "GSys/GFile/GFL2Lua.h"
#include "GSys/GFile/GFile.h"
#include "GSys/GFile/GFileManager.h"
#include "GSys/GFile/GZipPack.h"
#include "GSys/GInput.h"
#include "GSys/GLua.h"
#include "GSys/GMem.h"
#include "GSys/GTimer.h"

GFile* gAnimDataFile = nullptr;

namespace {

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
const GLuaRegistrar kStage2Tables[] = {
    GCache_Register,
    GConsole_Register,
};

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
void RegisterPacks(const PackSlot (&slots)[N])
{
    for (const PackSlot& slot : slots) {
        GPack* pack = slot.zip ? G_NEW(GZipPack) : G_NEW(GPack);
        GFileManager::Instance().RegisterPack(pack, slot.file, slot.prefix, slot.required && !gOptions.packsOptional);
    }
}

}  // namespace

void GSys_Start(const GSysOptions& options)
{
    gOptions = options;
    GLua_Open();
    for (GLuaRegistrar registrar : kStage1Tables)
        registrar(GLua_State());
    RegisterPacks(kStage1Packs);
}

void GSys_StartModules()
{
    // The walk map, area and sound tables join kStage2Tables as those
    // modules join the engine.
    for (GLuaRegistrar registrar : kStage2Tables)
        registrar(GLua_State());
    RegisterPacks(kStage2Packs);
    GSys_ReopenAnimData();
    GConsole::Instance().Load();
}

void GSys_ReopenAnimData()
{
    // The sprites' frame data; a missing file is not an error.
    GMem_Delete(gAnimDataFile);
    gAnimDataFile = G_NEW(GFile);
    if (gAnimDataFile && !gAnimDataFile->Open("animdata.pck", "rb")) {
        GMem_Delete(gAnimDataFile);
        gAnimDataFile = nullptr;
    }
}

void GSys_Shutdown()
{
    GConsole::Instance().Save();
    GConsole::Instance().Reset();
    GLua_Close();
    GDrawLib_Shutdown();
    GFL_Shutdown();
    GMem_Delete(gAnimDataFile);
    gAnimDataFile = nullptr;
    GCache::Instance().Clear();
    GFonts::FreeAll();
    GFileManager::Instance().Shutdown();
    GKeyboard::Instance().Clear();
    GMouse::Instance().Clear();
    GTimer::Instance().Clear();
}
