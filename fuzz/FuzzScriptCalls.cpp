// Every script function as a mod's script may call it, the Lua library's
// included (string.sub as well as strsub): the input is decoded into a
// sequence of calls (which function, how many arguments, each argument an
// edge value, a number or a short text from the input, nil, a table, a
// function or an odd value (a table whose events loop or lie, a coroutine),
// or a number an earlier call of the same sequence returned, so that real
// handles are closed twice, used after delete and mixed between kinds). The engine is
// started headless as gsys-run starts it, in a scratch folder holding one
// sprite, background, font, map, sound, film, music track and pack, and is
// stopped and started again for every input.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>
#include <lua.hpp>
#include <string>
#include <unistd.h>
#include <vector>

#include "FuzzErrors.h"
#include "GSys/Files/GPack.h"
#include "GSys/GSys.h"
#include "GSys/Lua/GHost.h"
#include "GSys/Lua/GHostLib.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Lua/GLuaGuard.h"
#include "GSys/Sound/GSoundOutput.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

// Left out: they end the process, run shell commands, block (a modal film),
// make files outside the scratch folder (tmpname), or only fill the
// fuzzer's output. A library's function is named with its table.
const char* const kLeftOut[] = {"exit",      "execute",    "os.exit",     "os.execute", "io.popen",
                                "tmpname",   "os.tmpname", "GD_PlayAVI",  "print",      "io.write"};
// The library tables whose functions are called too.
const char* const kLibraries[] = {"string", "table", "math", "os", "io", "coroutine"};

constexpr int kMaxCalls = 128;
constexpr int kMaxArguments = 8;

const double kInf = std::numeric_limits<double>::infinity();
const double kEdgeNumbers[] = {0, -1, 1, 2, 3, 7, 8, 16, 24, 32, 255, 256, 600, 800, 1000, 65535, 65536,
                               2147483647.0, -2147483648.0, 2147483648.0, 4294967295.0, 4294967296.0, 1e9, -1e9,
                               1e300, -1e300, 0.5, -0.5, 1e-300, kInf, -kInf, std::nan("")};

// Names of the scratch tree's files, and texts scripts like to pass.
const char* const kEdgeTexts[] = {
    "", "pic.tga", "data/graphic/pic.tga", "Data\\Graphic\\PIC.TGA", "animdesc/hero.sp8", "hero.sp8", "bg.bgz",
    "font.tga", "font.txt", "data/levels/Test/Test.map", "Test", "bell.wav", "data/sound/bell.wav",
    "tune.ogg", "data/music/tune.ogg", "film.avi", "sound.kre", "data/sound/", "Logic/hello.lua", "*.*", "%s%d%n",
    "a.b.3.c", "Game", "\xA5\xB9\xCA\xEA", "nil"};

// The functions to call, in the order of their sorted names, and the odd
// values, kept where no script can change them: a script may give the
// globals table a failing index event.
constexpr const char* kFunctions = "kre_fuzz_functions";
constexpr const char* kOdd = "kre_fuzz_odd";
int gOddCount = 0;

fs::path gScratch;
// Calls made, reported at exit: the run's measure, as inputs hold many calls.
unsigned long long gCalls = 0;

// KRE_FUZZ_TRACE set: every call is printed before it is made, to read a
// failing input as the script it stands for.
const bool gTrace = std::getenv("KRE_FUZZ_TRACE") != nullptr;
std::vector<std::string> gNames;

// The name of the listed function at `index`, or null.
const char* FunctionName(lua_State* L, int index)
{
    if (!lua_isfunction(L, index))
        return nullptr;
    const char* found = nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, kFunctions);
    for (std::size_t i = 0; i < gNames.size() && !found; ++i) {
        lua_rawgeti(L, -1, static_cast<int>(i + 1));
        if (lua_rawequal(L, -1, index))
            found = gNames[i].c_str();
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return found;
}

void Trace(lua_State* L, int function, int first, int count)
{
    std::string line = gNames[static_cast<std::size_t>(function - 1)] + "(";
    for (int i = first; i < first + count; ++i) {
        if (i > first)
            line += ", ";
        if (lua_type(L, i) == LUA_TNUMBER) {
            line += std::to_string(lua_tonumber(L, i));
        } else if (lua_type(L, i) == LUA_TSTRING) {
            const std::string text = lua_tostring(L, i);
            line += "\"" + (text.size() > 40 ? text.substr(0, 40) + "...(" + std::to_string(text.size()) + ")" : text) + "\"";
        } else if (const char* name = FunctionName(L, i)) {
            line += name;
        } else {
            line += lua_typename(L, lua_type(L, i));
        }
    }
    std::fprintf(stderr, "call %s)\n", line.c_str());
}

void ReportCalls()
{
    std::fprintf(stderr, "FuzzScriptCalls: %llu calls\n", gCalls);
}

// Texts from the input never leave the scratch folder: no root, no home, no "..".
std::string Relative(std::string text)
{
    for (std::size_t at; (at = text.find("..")) != std::string::npos;)
        text.erase(at, 2);
    while (!text.empty() && (text.front() == '/' || text.front() == '\\' || text.front() == '~'))
        text.erase(0, 1);
    return text;
}

int RelativeText(lua_State* L)
{
    const std::string text = Relative(luaL_checkstring(L, 1));
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Le16(int v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}

std::string Le32(std::uint32_t v)
{
    return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>(v >> 16));
}

// A 24-bit TGA whose columns alternate between ink runs and empty columns:
// three glyphs for the font, and a picture for the sprite functions.
std::string Tga(int width, int height)
{
    std::string bytes{0, 0, 2, 0, 0, 0, 0, 0};
    bytes += Le16(0) + Le16(0) + Le16(width) + Le16(height) + std::string{24, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bytes += x % 3 == 2 ? std::string(3, '\0') : std::string{'\x40', '\x80', '\x7f'};
    return bytes;
}

std::string Wav()
{
    const std::string samples(64, '\x10');
    return "RIFF" + Le32(36 + samples.size()) + "WAVEfmt " + Le32(16) + Le16(1) + Le16(1) + Le32(22050) +
           Le32(44100) + Le16(2) + Le16(16) + "data" + Le32(samples.size()) + samples;
}

std::string Seed(const char* target, const char* name)
{
    std::ifstream file(fs::path(KRE_FUZZ_SEEDS) / target / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Names, sizes and times of everything in the scratch folder: the tree is
// made again only when a call changed it.
std::string Fingerprint()
{
    std::string print;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(gScratch, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        const bool file = it->is_regular_file(ignored);
        print += it->path().string() + (file ? std::to_string(it->file_size(ignored)) : "/") +
                 std::to_string(it->last_write_time(ignored).time_since_epoch().count()) + "\n";
    }
    return print;
}

std::string gTreePrint;

// The data tree, for every input as it was made: calls remove, copy and
// write files.
void MakeTree()
{
    if (!gTreePrint.empty() && Fingerprint() == gTreePrint)
        return;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(gScratch, ignored))
        fs::remove_all(entry.path(), ignored);
    WriteFile("data/graphic/pic.tga", Tga(9, 6));
    WriteFile("data/graphic/font.tga", Tga(9, 4));
    WriteFile("data/graphic/font.txt", "abc");
    WriteFile("data/graphic/animdesc/hero.sp8", Seed("FuzzSprite", "hero.sp8"));
    WriteFile("data/graphic/bg.bgz", Seed("FuzzSurfBZ", "1343b8d5b9c20b149c3bb297cb675b64b53b652e"));
    WriteFile("data/levels/Test/Test.map", Seed("FuzzMapFile", "small.map"));
    WriteFile("data/sound/bell.wav", Wav());
    WriteFile("data/music/tune.ogg", Seed("FuzzOggStream", "mono8k.ogg"));
    WriteFile("data/graphic/film.avi", Seed("FuzzFilm", "tiny.avi"));
    WriteFile("Logic/hello.lua", "hello = 1\n");
    PathResolver::instance().invalidate();
    BuildPlainPack("sound.kre", "data/sound", nullptr);
    PathResolver::instance().invalidate();
    gTreePrint = Fingerprint();
}

void RemoveScratch()
{
    std::error_code ignored;
    fs::current_path(gScratch.parent_path(), ignored);
    fs::remove_all(gScratch, ignored);
}

// Every text a function receives is made relative, also inside statements
// and files a call runs (dostring, dofile): each global and library function
// is wrapped in its place. Answers the sorted names (a library's function as
// "string.sub") and the wrapped functions by name.
constexpr const char* kWrapAll = R"(
local rel, leftOut, libraries = ...
local type, select, unpack, pairs, ipairs, sort = type, select, unpack, pairs, ipairs, table.sort
local function wrap(f)
  return function(...)
    local a = {...}
    local n = select("#", ...)
    for i = 1, n do
      if type(a[i]) == "string" then a[i] = rel(a[i]) end
    end
    return f(unpack(a, 1, n))
  end
end
local names, functions, places = {}, {}, {}
local function take(owner, prefix)
  for name, f in pairs(owner) do
    if type(name) == "string" and type(f) == "function" then
      places[#places + 1] = {owner, name, prefix .. name}
    end
  end
end
for _, library in ipairs(libraries) do take(_G[library], library .. ".") end
take(_G, "")
for _, place in ipairs(places) do
  local owner, name, full = place[1], place[2], place[3]
  if leftOut[full] then
    owner[name] = nil
  else
    functions[full] = wrap(owner[name])
    owner[name] = functions[full]
    names[#names + 1] = full
  end
end
sort(names)
return names, functions
)";

// Values no call returns that scripts make: functions that pass their
// arguments on, fail, lie as an order, yield; tables whose events recurse
// or answer a table where a text is due; a suspended coroutine.
constexpr const char* kOddValues = R"(
return {
  function(...) return ... end,
  function() error("fuzz") end,
  function(a, b) return true end,
  function(...) return coroutine.yield(...) end,
  function(...) return select("#", ...) end,
  setmetatable({}, {__index = function(t, k) return t[k] end, __newindex = function(t, k, v) t[k] = v end}),
  setmetatable({1, 2}, {__tostring = function() return {} end, __lt = function() return true end,
                        __call = function(...) return ... end, __concat = function(a, b) return a end}),
  coroutine.create(function(...) coroutine.yield(...) return ... end),
}
)";


// The engine as gsys-run starts it; answers how many functions there are.
int StartEngine()
{
    GSys_Start({.packsOptional = true});
    GSys_StartModules();
    lua_State* L = GLua_State();
    KRE_Register(L);
    luaL_loadstring(L, kWrapAll);
    lua_pushcfunction(L, RelativeText);
    lua_newtable(L);
    for (const char* name : kLeftOut) {
        lua_pushboolean(L, 1);
        lua_setfield(L, -2, name);
    }
    lua_newtable(L);
    for (std::size_t i = 0; i < std::size(kLibraries); ++i) {
        lua_pushstring(L, kLibraries[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    if (lua_pcall(L, 3, 2, 0) != 0) {
        std::fprintf(stderr, "FuzzScriptCalls: %s\n", lua_tostring(L, -1));
        std::abort();
    }
    std::vector<std::string> names;
    lua_newtable(L);
    const int count = static_cast<int>(lua_objlen(L, -3));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, -3, i);
        names.emplace_back(lua_tostring(L, -1));
        lua_rawget(L, -3);
        lua_rawseti(L, -2, i);
    }
    lua_setfield(L, LUA_REGISTRYINDEX, kFunctions);
    lua_pop(L, 2);
    gNames = names;
    luaL_dostring(L, kOddValues);
    gOddCount = static_cast<int>(lua_objlen(L, -1));
    lua_setfield(L, LUA_REGISTRYINDEX, kOdd);
    return count;
}

void PushArgument(lua_State* L, FuzzedDataProvider& input, const std::vector<double>& handles)
{
    switch (input.ConsumeIntegralInRange(0, 9)) {
    case 0:
        lua_pushnumber(L, input.PickValueInArray(kEdgeNumbers));
        break;
    case 1:
        lua_pushnumber(L, input.ConsumeIntegral<std::int32_t>());
        break;
    case 2:
        lua_pushnumber(L, input.ConsumeFloatingPoint<double>());
        break;
    case 3:
        lua_pushstring(L, input.PickValueInArray(kEdgeTexts));
        break;
    case 4: {
        const std::string text = input.ConsumeRandomLengthString(64);
        lua_pushlstring(L, text.data(), text.size());
        break;
    }
    case 5:
        if (input.ConsumeBool()) {
            lua_pushnil(L);
        } else {
            // A table of a few numbers and a text, as lists of arguments are.
            lua_newtable(L);
            const int count = input.ConsumeIntegralInRange(0, 3);
            for (int i = 1; i <= count; ++i) {
                lua_pushnumber(L, input.PickValueInArray(kEdgeNumbers));
                lua_rawseti(L, -2, i);
            }
            lua_pushstring(L, "x");
            lua_setfield(L, -2, "n");
        }
        break;
    case 6:
        lua_pushstring(L, std::string(input.ConsumeIntegralInRange(256, 5000), 'a').c_str());
        break;
    case 7:
        // A function as comparator, replacement, reader, handler or body.
        lua_getfield(L, LUA_REGISTRYINDEX, kFunctions);
        lua_rawgeti(L, -1, input.ConsumeIntegralInRange(1, static_cast<int>(gNames.size())));
        lua_remove(L, -2);
        break;
    case 8:
        lua_getfield(L, LUA_REGISTRYINDEX, kOdd);
        lua_rawgeti(L, -1, input.ConsumeIntegralInRange(1, gOddCount));
        lua_remove(L, -2);
        break;
    default:
        if (handles.empty())
            lua_pushnumber(L, 0);
        else
            lua_pushnumber(L, handles[input.ConsumeIntegralInRange<std::size_t>(0, handles.size() - 1)]);
        break;
    }
}

void Call(lua_State* L, int function, FuzzedDataProvider& input, std::vector<double>& handles)
{
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, kFunctions);
    lua_rawgeti(L, -1, function);
    lua_remove(L, -2);
    const int count = input.ConsumeIntegralInRange(0, kMaxArguments);
    for (int i = 0; i < count; ++i)
        PushArgument(L, input, handles);
    ++gCalls;
    if (gTrace)
        Trace(L, function, top + 2, count);
    int status = 0;
    {
        GLuaLimitScope scope(L);
        status = lua_pcall(L, count, LUA_MULTRET, 0);
    }
    if (status == 0) {
        for (int i = top + 1; i <= lua_gettop(L); ++i)
            if (lua_type(L, i) == LUA_TNUMBER)
                handles.push_back(lua_tonumber(L, i));
    }
    lua_settop(L, top);
}

}  // namespace

// Fontconfig, which Qt asks once for the display's text font, keeps blocks
// it never frees: not the engine's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

// The engine works in the scratch folder, so the fuzzer's own folders (the
// corpus, where a failing input is written) are made absolute first.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    bool prefixed = false;
    for (int i = 0; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        if (i > 0 && !argument.empty() && argument[0] != '-')
            argument = fs::absolute(argument).string();
        prefixed = prefixed || argument.rfind("-artifact_prefix=", 0) == 0;
        arguments.push_back(argument);
    }
    if (!prefixed)
        arguments.push_back("-artifact_prefix=" + fs::current_path().string() + "/");
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(arguments.size());
    *argv = pointers.data();

    // The engine's own silent device, paced like a sound card: SDL's dummy
    // driver, closed and opened again thousands of times (every input
    // restarts the engine, and GS_Init reopens the device), now and then
    // never lets SDL_CloseAudioDevice return.
    setenv(GSoundOutput::kDeviceVariable, "null", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Fuzz_KeepErrorBrakeOff();
    GHost_SetCloseHook([] {});
    gScratch = fs::absolute("kre_fuzz_script_" + std::to_string(::getpid()));
    fs::create_directories(gScratch);
    fs::current_path(gScratch);
    // read() without a file reads standard input, which must not wait.
    std::freopen("/dev/null", "r", stdin);
    std::atexit(RemoveScratch);
    std::atexit(ReportCalls);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MakeTree();
    const int functions = StartEngine();
    FuzzedDataProvider input(data, size);
    std::vector<double> handles;
    lua_State* L = GLua_State();
    const unsigned long long before = gCalls;
    for (int call = 0; call < kMaxCalls && input.remaining_bytes() > 0; ++call)
        Call(L, input.ConsumeIntegralInRange(1, functions), input, handles);
    // A line every 100,000 calls: a run that ends on a finding still tells
    // how far it came.
    if (gCalls / 100000 != before / 100000)
        ReportCalls();
    GSys_Shutdown();
    std::remove("gsys.log");
    return 0;
}
