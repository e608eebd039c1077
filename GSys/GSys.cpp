#include "GSys/GSys.h"

#include "GSys/GBase.h"
#include "GSys/GLua.h"

namespace {

GSysOptions gOptions;

// Function tables are registered in this order; a later table replaces a
// global of the same name. Stage 1 continues with the file, display, timer,
// keyboard, mouse and font tables as those modules join the engine.
const GLuaRegistrar kStage1Tables[] = {
    GBase_Register,
};

}  // namespace

void GSys_Start(const GSysOptions& options)
{
    gOptions = options;
    GLua_Open();
    for (GLuaRegistrar registrar : kStage1Tables)
        registrar(GLua_State());
}

void GSys_StartModules()
{
    // Stage 2 registers the walk map, area, cache, console and sound tables
    // and the remaining packs; none of those modules is part of the engine yet.
}

void GSys_Shutdown()
{
    GLua_Close();
}
