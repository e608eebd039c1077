// The editor's object lists on levels of 200, 1,000 and 5,000 objects, in
// milliseconds: the Game Objects tree read again with its classes unfolded,
// a filter typed and an object selected (all kept across the reading), and the Lua monitor opened at the global table (its class filter and its
// rows), each shown on an offscreen display up to its painted frame. The
// larger beside the smallest: growth no worse than linear is 5 and 25.
// And the Save of 5,000 objects, every one moved so that each file is
// written: one batch synced once at its end, beside each file synced as it
// closes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include "GSys/Lua/GLua.h"
#include "Ratio.h"
#include "SampleSession.h"
#include "editor/dialogs/CLuaMonitorDlg.h"
#include "editor/level/CObjectsBar.h"
#include "editor/model/GameCalls.h"

namespace {

QtMessageHandler gQtMessages = nullptr;

// The offscreen display's note on each raise of the monitor would bury the
// report; every other message goes on.
void QuietRaise(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains("does not support raise()") && gQtMessages)
        gQtMessages(type, context, message);
}

// The one application of the benchmark program, on the offscreen display
// unless another is asked for.
QApplication& Application()
{
    static int argc = 1;
    static char name[] = "kre_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        gQtMessages = qInstallMessageHandler(QuietRaise);
        return new QApplication(argc, argv);
    }();
    return *application;
}

// The sample game on the level "Crowd" of the benchmark's object count.
bool OpenCrowd(benchmark::State& state, SampleSession& sample)
{
    if (!sample.Ok()) {
        state.SkipWithError("the sample tree is not built");
        return false;
    }
    Application();
    sample.MakeCrowd(static_cast<int>(state.range(0)));
    LuaDoString("Game:LoadLevel(\"Crowd\",0)");
    state.counters["objects"] = LuaGetNumber("GObjects.n");
    return true;
}

void ObjectsTree(benchmark::State& state)
{
    SampleSession sample("objectstree");
    if (!OpenCrowd(state, sample))
        return;
    CObjectsBar bar([](int, const std::string&) {});
    bar.resize(250, 700);
    bar.show();
    bar.Refresh();
    bar.tree->expandAll();
    bar.SetFilter("villager1");
    bar.Select("villager42");
    QApplication::processEvents();
    for (auto _ : state) {
        bar.Refresh();
        QApplication::processEvents();
    }
    int listed = 0;
    for (int i = 0; i < bar.tree->topLevelItemCount(); ++i)
        listed += bar.tree->topLevelItem(i)->childCount();
    state.counters["listed"] = listed;
}

void LuaMonitor(benchmark::State& state)
{
    SampleSession sample("luamonitor");
    if (!OpenCrowd(state, sample))
        return;
    CLuaMonitorDlg monitor;
    for (auto _ : state) {
        monitor.Open();
        QApplication::processEvents();
    }
}

// Every object of the crowd moved, so that the save writes each one's file.
void MoveEveryone(benchmark::State& state)
{
    state.PauseTiming();
    LuaDoString("for i = 0, GObjects.n - 1 do local o = GObjects.elements[i] o.x = o.x + 1 end");
    state.ResumeTiming();
}

// The editor's Save: the level's files as one batch, synced once at its end.
void LevelSave(benchmark::State& state)
{
    SampleSession sample("levelsave");
    if (!OpenCrowd(state, sample))
        return;
    for (auto _ : state) {
        MoveEveryone(state);
        if (!GameCalls::SaveLevel().saved)
            state.SkipWithError("the save failed");
    }
}

// Its peer: the same files each synced as it closes, as a save outside a batch does.
void LevelSaveEachFileSynced(benchmark::State& state)
{
    SampleSession sample("levelsavesynced");
    if (!OpenCrowd(state, sample))
        return;
    for (auto _ : state) {
        MoveEveryone(state);
        LuaDoString("Game:SaveLevel()");
    }
}

BENCHMARK(ObjectsTree)->Arg(200)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(LuaMonitor)->Arg(200)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelSave)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelSaveEachFileSynced)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

const bool kRatios = AddBenchRatio("ObjectsTree/1000", "ObjectsTree/200") &&
                     AddBenchRatio("ObjectsTree/5000", "ObjectsTree/200") &&
                     AddBenchRatio("LuaMonitor/1000", "LuaMonitor/200") &&
                     AddBenchRatio("LuaMonitor/5000", "LuaMonitor/200") &&
                     AddBenchRatio("LevelSave/5000", "LevelSaveEachFileSynced/5000/iterations:1");

}  // namespace
