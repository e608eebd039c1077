// gsys-run --check on the sample's packed tree (DataCheck), beside its peer:
// the same engine and game started and stopped as the program starts them,
// without any check (GameStart). Both run in one copy of the tree.
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "GSys/GSys.h"
#include "GSys/Lua/GHostLib.h"
#include "GSys/Lua/GLua.h"
#include "Ratio.h"
#include "runner/DataChecker.h"

namespace fs = std::filesystem;

namespace {

// A copy of the built sample tree as the working folder, for the scope's life.
class TreeCopy {
public:
    TreeCopy()
    {
        const fs::path tree = KRE_SAMPLE_TREE;
        if (!fs::exists(tree / "logic.kre"))
            return;
        previous_ = fs::current_path();
        folder_ = fs::temp_directory_path() / ("kre_bench_check_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::copy(tree, folder_, fs::copy_options::recursive);
        fs::current_path(folder_);
    }
    ~TreeCopy()
    {
        if (folder_.empty())
            return;
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    bool Ok() const { return !folder_.empty(); }

private:
    fs::path previous_, folder_;
};

void DataCheck(benchmark::State& state)
{
    const TreeCopy tree;
    if (!tree.Ok()) {
        state.SkipWithError("the sample tree is not built");
        return;
    }
    std::size_t findings = 0;
    for (auto _ : state)
        findings += DataChecker().Run().size();
    if (findings != 0)
        state.SkipWithError("the sample tree is not clean");
}

void GameStart(benchmark::State& state)
{
    const TreeCopy tree;
    if (!tree.Ok()) {
        state.SkipWithError("the sample tree is not built");
        return;
    }
    for (auto _ : state) {
        GSys_Start();
        GSys_StartModules();
        KRE_Register(GLua_State());
        LuaDoString("GD_InitFullScreen(-1, 800, 600, 16) dofile('Logic/Main/Init.lua') Init:Initialize()"
                    " dofile('Logic/Hasla.lua') Init:OnStart() dofile('Logic/Main/Game.lua') Game:Init()"
                    " Game:InitGfx() Init:OnEnd()");
        GSys_Shutdown();
    }
}

BENCHMARK(DataCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(GameStart)->Unit(benchmark::kMillisecond);

const bool kRatios = AddBenchRatio("DataCheck", "GameStart");

}  // namespace
