// gsys-run: hosts the whole engine without a window and runs one script,
// checks a data tree, or prints the script reference.
//
//   gsys-run [--data DIR] SCRIPT [ARGS...]
//   gsys-run --check [DIR]
//   gsys-run --api
//
// Changes to DIR, starts both engine stages (missing data packs are not an
// error here), and runs SCRIPT in the Lua 4 dialect with `arg` holding
// SCRIPT as arg[0] and ARGS as arg[1..n]. A relative SCRIPT is looked up in
// the directory gsys-run was started from first, then in DIR. Reported errors
// go to "gsys.log" and to standard error.
// Exit status: 0 the script ran to its end (or closed itself with KRE_Exit,
// or SIGINT, SIGTERM or SIGHUP closed it), 1 it failed to load or raised an
// error, 2 the error brake closed it.
// With no window to take keys and clicks from, the script plays them itself
// through the RUN_ functions of RunnerLib.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <lua.hpp>
#include <string>
#include <thread>
#include <vector>

#include "GSys/Core/GError.h"
#include "GSys/Core/GException.h"
#include "GSys/GSys.h"
#include "GSys/Input/GInput.h"
#include "GSys/Lua/GHost.h"
#include "GSys/Lua/GHostLib.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Lua/GLua4.h"
#include "GSys/Sound/GSoundKit.h"
#include "platform/PathResolver.h"
#include "platform/SignalPipe.h"
#include "runner/DataChecker.h"
#include "runner/RunnerLib.h"

namespace {

bool gClosing = false;

// Also the source of the manual page.
constexpr const char* kHelp =
    "Usage: gsys-run [--data DIR] SCRIPT [ARGS...]\n"
    "  or:  gsys-run --check [DIR]\n"
    "  or:  gsys-run --api\n"
    "Runs a script of a KRE_Edit game without a window, checks a game's data tree, or prints the script\n"
    "reference.\n"
    "\n"
    "SCRIPT runs in the Lua 4 dialect with arg[0] the script, arg[1] ... arg[n] its arguments and arg.n\n"
    "their count; a relative SCRIPT is looked for in the current folder first, then in DIR. Errors go to\n"
    "gsys.log and to standard error.\n"
    "\n"
    "Options:\n"
    "  --data DIR     run the script in the data tree DIR (default: the current folder); missing data\n"
    "                 packs are no error\n"
    "  --check [DIR]  load the data tree DIR (default: the current folder) as the program does and print\n"
    "                 each problem found, one a line, with its file and line: scripts that do not\n"
    "                 compile, levels that do not load, walk maps missing or not of the level's size,\n"
    "                 files named by objects and templates that are not in the tree, templates that do\n"
    "                 not read back, packs that do not open, names that differ only in case\n"
    "  --api          print the script functions the engine registers, in Markdown\n"
    "  --help         print this help\n"
    "\n"
    "Exit status: a script run gives 0 when the script ran to its end or closed itself (KRE_Exit), 1 when\n"
    "it could not be loaded or raised an error, 2 when the error brake closed it (two errors less than\n"
    "500 ms apart); --check gives 0 for a clean tree, 1 when it found a problem.\n";

int Usage()
{
    std::fputs(kHelp, stderr);
    return 1;
}

constexpr const char* kReferenceIntro =
    "The functions the engine offers a game's scripts, as `gsys-run --api` prints them; `KRE_Edit -api`\n"
    "prints the same without the script runner's `RUN_` functions. A number is truncated toward zero where\n"
    "a whole number is meant, a truth comes back as 1 or 0, and a handle (a sprite, an area, a walker, a\n"
    "sound) is a number. Beside them the scripts have the Lua 4 library (`getn`, `tinsert`, `strfind`,\n"
    "`format`, `floor` ...).\n";

int CheckData(const char* folder)
{
    std::error_code ec;
    std::filesystem::current_path(PathResolver::instance().resolve(folder), ec);
    if (ec) {
        std::fprintf(stderr, "gsys-run: cannot enter %s: %s\n", folder, ec.message().c_str());
        return 1;
    }
    DataChecker checker;
    const std::vector<DataFinding> findings = checker.Run();
    for (const DataFinding& finding : findings)
        std::printf("%s\n", finding.Describe().c_str());
    const DataCheckCounts& counts = checker.Counts();
    std::printf("checked %d scripts, %d levels, %d templates, %d packs: ", counts.scripts, counts.levels,
                counts.templates, counts.packs);
    if (findings.empty())
        std::printf("no problems\n");
    else
        std::printf("%zu problem%s\n", findings.size(), findings.size() == 1 ? "" : "s");
    return findings.empty() ? 0 : 1;
}

// Stops the running script at its next instruction once a close was asked
// for; the unwinding error is not a script error, so nothing reports it.
void AbortHook(lua_State* L, lua_Debug*)
{
    luaL_error(L, "run closed");
}

void RequestClose()
{
    lua_State* L = GLua_State();
    gClosing = true;
    lua_pushnil(L);
    lua_setglobal(L, "_ERRORMESSAGE");
    lua_sethook(L, AbortHook, LUA_MASKCOUNT, 1);
}

// A termination signal ends the script as KRE_Exit does; the script is
// looked at every so many instructions, cheaply, as the signal only sets a flag.
constexpr int kSignalPollInstructions = 10000;

void SignalHook(lua_State*, lua_Debug*)
{
    if (SignalPipe_Received() != 0)
        RequestClose();
}

// A signal is answered between instructions; a single long call of the C
// library (a pattern match that backtracks for minutes) runs none. After
// this long the run ends without its close path: what the script wrote is
// on disk, and the engine's state is dropped with the process.
constexpr auto kSignalGrace = std::chrono::seconds(3);

void EndIfStuckAfterSignal()
{
    std::thread([] {
        while (SignalPipe_Received() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(kSignalGrace);
        std::fputs("gsys-run: the script did not stop on the signal; the run ends here\n", stderr);
        std::fflush(nullptr);
        std::_Exit(0);
    }).detach();
}

void SetArguments(lua_State* L, const std::string& script, const std::vector<std::string>& args)
{
    lua_newtable(L);
    lua_pushstring(L, script.c_str());
    lua_rawseti(L, -2, 0);
    for (std::size_t i = 0; i < args.size(); ++i) {
        lua_pushstring(L, args[i].c_str());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_pushnumber(L, static_cast<double>(args.size()));
    lua_setfield(L, -2, "n");
    lua_setglobal(L, "arg");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--api") == 0)
        return GSys_PrintReference("gsys-run", kReferenceIntro, RUN_Register);
    if (argc <= 3 && argc > 1 && std::strcmp(argv[1], "--check") == 0)
        return CheckData(argc == 3 ? argv[2] : ".");
    std::string dataDir;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--data") == 0) {
        dataDir = argv[2];
        first = 3;
    }
    if (first >= argc)
        return Usage();
    std::string script = argv[first];
    const std::vector<std::string> args(argv + first + 1, argv + argc);

    if (auto here = PathResolver::instance().find(script))
        script = std::filesystem::absolute(*here).string();
    std::error_code ec;
    if (!dataDir.empty())
        std::filesystem::current_path(PathResolver::instance().resolve(dataDir), ec);
    if (ec) {
        std::fprintf(stderr, "gsys-run: cannot enter %s: %s\n", dataDir.c_str(), ec.message().c_str());
        return 1;
    }
    if (!PathResolver::instance().find(script)) {
        std::fprintf(stderr, "gsys-run: cannot open %s\n", script.c_str());
        return 1;
    }

    GErrorReporter::Instance().SetEcho([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    GHost_SetCloseHook(RequestClose);
    SignalPipe_Install();
    EndIfStuckAfterSignal();
    int status = 0;
    try {
        GSys_Start({.packsOptional = true});
        lua_sethook(GLua_State(), SignalHook, LUA_MASKCOUNT, kSignalPollInstructions);
        GSys_StartModules();
        KRE_Register(GLua_State());
        RUN_Register(GLua_State());
        GMouse::Instance().SetFocus(true);
        GSoundKit::LoadAll();
        SetArguments(GLua_State(), script, args);
        status = LuaDoFile(script.c_str());
    } catch (const Exception& e) {
        std::fprintf(stderr, "gsys-run: %s\n", e.text());
        status = 1;
    }
    GSys_Shutdown();

    if (GErrorReporter::Instance().Braked())
        return 2;
    if (gClosing)
        return 0;
    return status == 0 ? 0 : 1;
}
