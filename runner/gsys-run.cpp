// gsys-run: hosts the whole engine without a window and runs one script.
//
//   gsys-run [--data DIR] SCRIPT [ARGS...]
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
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <lua.hpp>
#include <string>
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
#include "runner/RunnerLib.h"

namespace {

bool gClosing = false;

int Usage()
{
    std::fprintf(stderr, "usage: gsys-run [--data DIR] SCRIPT [ARGS...]\n");
    return 1;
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
