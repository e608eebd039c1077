/*
 * Starts the sample game inside a temporary copy of its built tree and makes that copy the working
 * folder for the session's lifetime. The destructor shuts the engine down, goes back to the
 * previous folder and deletes the copy, but only when the constructor reached its end.
 * PresentedFrames reads the headless presenter's frame count. MakeCrowd writes a generated level
 * into the copy.
 */
#include "SampleSession.h"

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <fstream>

#include "GSys/GSys.h"
#include "GSys/Lua/GHostLib.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/World/GMap.h"
#include "platform/Presenter.h"

namespace fs = std::filesystem;

SampleSession::SampleSession(const std::string& name)
{
    const fs::path tree = KRE_SAMPLE_TREE;
    // With no logic.kre, ok_ stays false, nothing is copied and the destructor does nothing.
    if (!fs::exists(tree / "logic.kre"))
        return;
    previous_ = fs::current_path();
    folder_ = fs::temp_directory_path() / ("kre_bench_" + name + "_" + std::to_string(::getpid()));
    // Removes any folder left over from an earlier run, so the copy starts from the tree alone.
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
    // Valid only while the display's presenter is a HeadlessPresenter.
    return static_cast<HeadlessPresenter&>(GDisplay::Instance().GetPresenter()).Frames();
}

void SampleSession::MakeCrowd(int count) const
{
    const fs::path levels = folder_ / "data/levels";
    const fs::path crowd = levels / "Crowd";
    // Removing the old level first lets a later call with another count replace it.
    fs::remove_all(crowd);
    fs::create_directories(crowd);
    fs::copy_file(levels / "Village/Village.map", crowd / "Crowd.map", fs::copy_options::overwrite_existing);
    std::ofstream(crowd / "Crowd.cLevel")
        << "Crowd = { _w = 1600, _h = 1200, background = \"data/graphic/village.bgz\", music = \"village\", x = 400, "
           "y = 340, start = { x = 800, y = 640 } }\nCrowd.name = \"A crowd\"\n";
    GMap& map = GMap::Instance();
    map.Load("data/levels/Village/Village.map");
    // Spacing in cells that leaves room for the count on the village's map,
    // about a third of it walkable.
    const int step = std::max(1, static_cast<int>(std::sqrt(map.Width() * map.Height() / (3.5 * count))));
    int placed = 0;
    for (int cy = step / 2; cy < map.Height() && placed < count; cy += step)
        for (int cx = step / 2; cx < map.Width() && placed < count; cx += step) {
            // Only cells valued 1 to 9 get a villager, so a map with too few of them gives fewer
            // than count.
            if (map.Get(cx, cy) < 1 || map.Get(cx, cy) > 9)
                continue;
            const std::string name = "villager" + std::to_string(placed++);
            // Cells are 8 pixels and each villager sits at a cell's centre: cx = 10 gives x = 84.
            std::ofstream(crowd / (name + ".scr"))
                << "GObjects:Add({ _name = \"" << name << "\", class = \"Villager\", sprite = \"villager\", x = "
                << cx * 8 + 4 << ", y = " << cy * 8 + 4 << " })\n";
        }
}
