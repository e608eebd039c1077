#include "SampleSession.h"

#include <unistd.h>

#include "GSys/GSys.h"
#include "GSys/Lua/GHostLib.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Pictures/GDisplay.h"
#include "platform/Presenter.h"

namespace fs = std::filesystem;

SampleSession::SampleSession(const std::string& name)
{
    const fs::path tree = KRE_SAMPLE_TREE;
    if (!fs::exists(tree / "logic.kre"))
        return;
    previous_ = fs::current_path();
    folder_ = fs::temp_directory_path() / ("kre_bench_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::copy(tree, folder_, fs::copy_options::recursive);
    fs::current_path(folder_);
    // The program's start, in its order; one logic step per update.
    started_ = std::chrono::steady_clock::now();
    GSys_Start({});
    GSys_StartModules();
    KRE_Register(GLua_State());
    LuaDoString("GD_InitFullScreen(-1, 800, 600, 16) dofile('Logic/Main/Init.lua') Init:Initialize()"
                " dofile('Logic/Hasla.lua') Init:OnStart() dofile('Logic/Main/Game.lua') Game:Init()"
                " Game:InitGfx() Init:OnEnd() GTimer_LogicCount = function() return 1 end");
    ok_ = true;
}

SampleSession::~SampleSession()
{
    if (!ok_)
        return;
    GSys_Shutdown();
    fs::current_path(previous_);
    fs::remove_all(folder_);
}

int SampleSession::PresentedFrames()
{
    return static_cast<HeadlessPresenter&>(GDisplay::Instance().GetPresenter()).Frames();
}
