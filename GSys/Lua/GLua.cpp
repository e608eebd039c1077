#include "GSys/Lua/GLua.h"
#include "GSys/Core/GMem.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <lua.hpp>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "GSys/Core/GError.h"
#include "GSys/Core/GException.h"
#include "GSys/Lua/GLua4.h"
#include "GSys/Lua/GLuaGuard.h"
#include "GSys/Lua/GWatchdog.h"
#include "platform/PathResolver.h"

namespace {

lua_State* gState = nullptr;
// What the scripts' values may take together: a game's scripts hold a few
// megabytes, so a gigabyte is a script running away, which then meets
// "not enough memory" instead of taking the machine's memory.
constexpr std::size_t kScriptMemory = std::size_t{1} << 30;
GLuaScriptReader gPackedReader;
std::function<void(const std::string&)> gStatementHook;

// Compiled statements by their text: the shell and the editor run the same
// statements again and again, and each is translated and compiled once.
// Values are registry references to the compiled chunks.
class StatementCache {
public:
    static constexpr std::size_t kCapacity = 256;
    static constexpr std::size_t kLongest = 1000;  // longer texts are scripts, run once

    // Pushes the compiled statement and answers true, or pushes nothing.
    bool Push(lua_State* L, const std::string& text)
    {
        const auto found = refs_.find(text);
        if (found == refs_.end())
            return false;
        lua_rawgeti(L, LUA_REGISTRYINDEX, found->second);
        // A chunk keeps the globals it was compiled under; after globals(t)
        // the statement must be compiled again.
        lua_getfenv(L, -1);
        const bool current = lua_rawequal(L, -1, LUA_GLOBALSINDEX) != 0;
        lua_pop(L, current ? 1 : 2);
        if (!current)
            Forget(L, found);
        return current;
    }

    // Keeps the compiled statement on the stack top (it stays there).
    void Keep(lua_State* L, const std::string& text)
    {
        if (text.size() > kLongest)
            return;
        if (refs_.size() >= kCapacity)
            Clear(L);
        lua_pushvalue(L, -1);
        refs_.emplace(GString(text), luaL_ref(L, LUA_REGISTRYINDEX));
    }

    void Clear(lua_State* L)
    {
        if (L)
            for (const auto& [text, ref] : refs_)
                luaL_unref(L, LUA_REGISTRYINDEX, ref);
        refs_.clear();
    }

private:
    using Map = HeapTextMap<int>;
    void Forget(lua_State* L, Map::iterator entry)
    {
        luaL_unref(L, LUA_REGISTRYINDEX, entry->second);
        refs_.erase(entry);
    }

    Map refs_;
};

StatementCache gStatements;

// Counts the states opened, so a chunk compiled in a closed state is never
// looked up in a new one.
unsigned gGeneration = 0;
// The entries registered into the open state (GLua_Registered).
GVector<const GLuaFunc*> gRegistered;

std::optional<GString> ReadWholeFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    GString data;
    char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        data.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return data;
}

// Runs the script found on disk for fileName (its chunk name); 0 also when
// it cannot be read.
int DoFoundFile(const std::filesystem::path& found, const char* fileName)
{
    const auto script = ReadWholeFile(found.string());
    if (!script)
        return 0;
    const std::string chunkName = std::string("@") + fileName;
    const int top = lua_gettop(gState);
    const int status = GLua4_DoBuffer(gState, script->data(), script->size(), chunkName.c_str());
    lua_settop(gState, top);
    return status;
}

bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIndexable(lua_State* L, int index)
{
    if (lua_istable(L, index))
        return true;
    if (!lua_getmetatable(L, index))
        return false;
    lua_pop(L, 1);
    return true;
}

// Pushes the value at the path given as argument 1. Runs inside a protected
// call, so an index metamethod that fails is an ordinary script error; it
// holds no C++ object that an error could skip.
int PushPathStep(lua_State* L)
{
    std::size_t length;
    const char* path = lua_tolstring(L, 1, &length);
    const char* end = path + length;
    const char* part = path;
    const char* dot = std::find(part, end, '.');
    lua_pushlstring(L, part, static_cast<std::size_t>(dot - part));
    lua_gettable(L, LUA_GLOBALSINDEX);
    while (dot != end) {
        part = dot + 1;
        dot = std::find(part, end, '.');
        // A path through a value that cannot be indexed reads as nil.
        if (!IsIndexable(L, -1)) {
            lua_pushnil(L);
            return 1;
        }
        if (part != dot && std::isdigit(static_cast<unsigned char>(*part))) {
            double index = 0;
            for (const char* c = part; c != dot && std::isdigit(static_cast<unsigned char>(*c)); ++c)
                index = index * 10 + (*c - '0');
            lua_pushnumber(L, index);
        } else {
            lua_pushlstring(L, part, static_cast<std::size_t>(dot - part));
        }
        lua_gettable(L, -2);
        lua_remove(L, -2);
    }
    return 1;
}

// Runs object:method() inside the protected call of LuaCallMethod, so a
// failing lookup is reported like any script error.
int CallMethodStep(lua_State* L)
{
    lua_settop(L, 2);  // object path, method name
    PushPathStep(L);
    if (!IsIndexable(L, 3))
        return luaL_error(L, "attempt to index '%s' (a %s value)", lua_tostring(L, 1), luaL_typename(L, 3));
    lua_getfield(L, 3, lua_tostring(L, 2));
    if (lua_isnil(L, 4))
        return luaL_error(L, "attempt to call method '%s' (a nil value)", lua_tostring(L, 2));
    lua_pushvalue(L, 3);  // self
    lua_call(L, 1, 0);
    return 0;
}

char gCallMethodKey;

// The calls LuaCallMethod made lately, by their texts.
struct KnownCall {
    std::string object, method;
    GUnique<GLuaMethodCall> call;
};
constexpr std::size_t kKnownCalls = 8;
GVector<KnownCall> gKnownCalls;
std::size_t gNextKnownCall = 0;

GLuaMethodCall& KnownCallFor(const char* object, const char* method)
{
    for (KnownCall& known : gKnownCalls)
        if (known.object == object && known.method == method)
            return *known.call;
    KnownCall made{object, method, G_MAKE_UNIQUE(GLuaMethodCall, object, method)};
    if (gKnownCalls.size() < kKnownCalls) {
        gKnownCalls.push_back(std::move(made));
        return *gKnownCalls.back().call;
    }
    KnownCall& slot = gKnownCalls[gNextKnownCall];
    gNextKnownCall = (gNextKnownCall + 1) % kKnownCalls;
    slot = std::move(made);
    return *slot.call;
}

}  // namespace

void GLua_SetStatementHook(std::function<void(const std::string&)> hook)
{
    gStatementHook = std::move(hook);
}

void GLua_SetPackedReader(GLuaScriptReader reader)
{
    gPackedReader = std::move(reader);
}

namespace {

// Every engine function runs inside this guard: a C++ exception must not
// cross the Lua library (compiled as C, it cannot unwind one, and the process
// would end). What escapes a function (a size no memory can hold) becomes that
// call's script error, named after the function; the caller goes on.
int Guarded(lua_State* L)
{
    const auto function = reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(1)));
    try {
        return function(L);
    } catch (const std::bad_alloc&) {
        lua_pushfstring(L, "%s: not enough memory", lua_tostring(L, lua_upvalueindex(2)));
    } catch (const std::exception& e) {
        lua_pushfstring(L, "%s: %s", lua_tostring(L, lua_upvalueindex(2)), e.what());
    }
    return lua_error(L);
}

}  // namespace

void GLua_Register(lua_State* L, std::span<const GLuaFunc> table)
{
    for (const GLuaFunc& entry : table) {
        gRegistered.push_back(&entry);
        lua_pushlightuserdata(L, reinterpret_cast<void*>(entry.function));
        lua_pushstring(L, entry.name);
        lua_pushcclosure(L, Guarded, 2);
        lua_setglobal(L, entry.name);
    }
}

int GLua_CheckInt(lua_State* L, int arg)
{
    return GLua_ToInt(luaL_checknumber(L, arg));
}

void GLua_PushBool(lua_State* L, bool value)
{
    lua_pushnumber(L, value ? 1 : 0);
}

lua_State* GLua_State()
{
    return gState;
}

void GLua_Open()
{
    if (gState)
        return;
    ++gGeneration;
    gState = GLuaGuard_NewState(kScriptMemory);
    if (!gState)
        throw Exception("The Lua state cannot be made: not enough memory");
    GLua4_OpenLibs(gState);
    // Kept as one closure: the per-frame call pushes it without allocating.
    lua_pushlightuserdata(gState, &gCallMethodKey);
    lua_pushcfunction(gState, CallMethodStep);
    lua_rawset(gState, LUA_REGISTRYINDEX);
    GWatchdog::Instance().Attach(gState);
}

std::span<const GLuaFunc* const> GLua_Registered()
{
    return {gRegistered.data(), gRegistered.size()};
}

void GLua_Close()
{
    gRegistered.clear();
    gStatements.Clear(gState);
    gKnownCalls.clear();
    GWatchdog::Instance().Attach(nullptr);
    GLuaGuard_CloseState(gState);
    gState = nullptr;
}

namespace {

// Runs the statement; `answer`, when given, takes what it returned.
int RunStatement(const std::string& statement, std::optional<bool>* answer)
{
    if (gStatementHook)
        gStatementHook(statement);
    if (!gState)
        return LUA_ERRRUN;
    const int top = lua_gettop(gState);
    int status = 0;
    if (!gStatements.Push(gState, statement)) {
        status = GLua4_Load(gState, statement.data(), statement.size(), statement.c_str());
        if (status == 0)
            gStatements.Keep(gState, statement);
    }
    if (status == 0)
        status = GLua4_PCall(gState, 0, LUA_MULTRET);
    if (status == 0 && answer && lua_gettop(gState) > top)
        *answer = lua_toboolean(gState, top + 1) != 0;
    lua_settop(gState, top);
    return status;
}

}  // namespace

int LuaDoString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string statement = GSys_VFormat(format, args);
    va_end(args);
    return RunStatement(statement, nullptr);
}

int LuaDoStringAnswer(std::optional<bool>& answer, const std::string& statement)
{
    answer.reset();
    return RunStatement(statement, &answer);
}

int LuaDoDiskFile(const char* fileName)
{
    if (!gState)
        return 0;
    const auto found = PathResolver::instance().find(fileName);
    return found ? DoFoundFile(*found, fileName) : 0;
}

int LuaDoFile(const char* fileName)
{
    if (!gState)
        return 0;
    if (const auto found = PathResolver::instance().find(fileName))
        return DoFoundFile(*found, fileName);
    std::optional<GString> packed = gPackedReader ? gPackedReader(fileName) : std::nullopt;
    if (!packed)
        return 0;
    GString& script = *packed;
    // A packed script ends at its first zero byte.
    script.resize(std::strlen(script.c_str()));
    const int top = lua_gettop(gState);
    const std::string chunkName = std::string("@") + fileName;
    const int status = GLua4_DoBuffer(gState, script.data(), script.size(), chunkName.c_str());
    lua_settop(gState, top);
    return status;
}

int LuaSetNumber(const char* name, double value)
{
    // Seventeen significant digits: the number arrives exactly.
    return LuaDoString("%s = %.17g", name, value);
}

int LuaSetString(const char* name, std::string_view text)
{
    return LuaDoString("%s = %s", name, LuaQuote(text).c_str());
}

void LuaClearGlobal(const char* name)
{
    if (!gState)
        return;
    lua_pushstring(gState, name);
    lua_pushnil(gState);
    lua_rawset(gState, LUA_GLOBALSINDEX);
}

int LuaPushPath(const char* path)
{
    const int saved = lua_gettop(gState);
    lua_pushcfunction(gState, PushPathStep);
    lua_pushstring(gState, path);
    if (GLua4_PCall(gState, 1, 1) != 0) {
        lua_settop(gState, saved);
        lua_pushnil(gState);
    }
    return saved;
}

double LuaGetNumber(const char* path)
{
    if (!gState)
        return 0;
    const int saved = LuaPushPath(path);
    const double value = lua_isnumber(gState, -1) ? lua_tonumber(gState, -1) : 0;
    lua_settop(gState, saved);
    return value;
}

std::optional<std::string> LuaGetString(const char* path)
{
    if (!gState)
        return std::nullopt;
    const int saved = LuaPushPath(path);
    std::optional<std::string> value;
    if (lua_isstring(gState, -1)) {
        std::size_t length;
        const char* text = lua_tolstring(gState, -1, &length);
        value.emplace(text, length);
    }
    lua_settop(gState, saved);
    return value;
}

const char* LuaGetType(const char* path)
{
    if (!gState)
        return "nil";
    const int saved = LuaPushPath(path);
    const char* name = "nil";
    switch (lua_type(gState, -1)) {
    case LUA_TNUMBER: name = "number"; break;
    case LUA_TSTRING: name = "string"; break;
    case LUA_TTABLE: name = "table"; break;
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA: name = "userdata"; break;
    case LUA_TFUNCTION: name = "function"; break;
    default: break;
    }
    lua_settop(gState, saved);
    return name;
}

std::string LuaPathToExpression(std::string_view path)
{
    std::string text(path);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '.' || i + 1 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 1])))
            continue;
        // Only a "." after a name or "]" is a path step; "0.5" stays a number.
        std::size_t start = i;
        while (start > 0 && IsNameChar(text[start - 1]))
            --start;
        const bool afterName = start < i && !std::isdigit(static_cast<unsigned char>(text[start]));
        if (!afterName && !(i > 0 && text[i - 1] == ']'))
            continue;
        text[i] = '[';
        const std::size_t next = text.find('.', i + 1);
        if (next == std::string::npos) {
            text += ']';
            break;
        }
        text.replace(next, 1, "].");
        i = next;
    }
    return text;
}

bool LuaIsTrue(const char* pathOrExpression)
{
    if (!gState)
        return false;
    const std::string statement =
        "if " + LuaPathToExpression(pathOrExpression) + " then return 1 else return 0 end";
    const int top = lua_gettop(gState);
    bool truth = false;
    if (GLua4_DoBuffer(gState, statement.data(), statement.size(), statement.c_str()) == 0 &&
        lua_gettop(gState) > top)
        truth = lua_tonumber(gState, -1) != 0;
    lua_settop(gState, top);
    return truth;
}

int LuaNewObject(const char* name, const char* arguments)
{
    return LuaDoString("%s = GObjects:New(%s,%s)", name, LuaQuote(name).c_str(), arguments);
}

int LuaDeleteObject(const char* objectExpression)
{
    return LuaDoString("DeleteGO(%s)", objectExpression);
}

GLuaMethodCall::GLuaMethodCall(const char* object, const char* method) : object_(object), method_(method)
{
}

GLuaMethodCall::~GLuaMethodCall()
{
    if (gState && generation_ == gGeneration) {
        luaL_unref(gState, LUA_REGISTRYINDEX, objectRef_);
        luaL_unref(gState, LUA_REGISTRYINDEX, methodRef_);
    }
}

void GLuaMethodCall::Prepare()
{
    // The names as interned strings: each call reads them back by number.
    lua_pushstring(gState, object_.c_str());
    objectRef_ = luaL_ref(gState, LUA_REGISTRYINDEX);
    lua_pushstring(gState, method_.c_str());
    methodRef_ = luaL_ref(gState, LUA_REGISTRYINDEX);
    generation_ = gGeneration;
}

int GLuaMethodCall::Call()
{
    if (!gState)
        return LUA_ERRRUN;
    if (generation_ != gGeneration)
        Prepare();
    lua_State* L = gState;
    const int top = lua_gettop(L);
    GLua4_PushHandler(L);
    // A global table holding the method as its own field: raw reads give
    // what the statement's reads would (metatables only answer for fields
    // that are missing), and cannot fail.
    lua_rawgeti(L, LUA_REGISTRYINDEX, objectRef_);
    lua_rawget(L, LUA_GLOBALSINDEX);
    int status;
    if (lua_type(L, -1) == LUA_TTABLE) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, methodRef_);
        lua_rawget(L, -2);
    }
    if (lua_type(L, -1) == LUA_TFUNCTION) {
        lua_pushvalue(L, -2);
        status = GLua4_PCallAt(L, 1, 0, top + 1);
    } else {
        // Anything else (inheritance, a missing method, a dotted path) is
        // looked up step by step, with the usual error messages.
        lua_settop(L, top);
        lua_pushlightuserdata(L, &gCallMethodKey);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_pushstring(L, object_.c_str());
        lua_pushstring(L, method_.c_str());
        status = GLua4_PCall(L, 2, 0);
    }
    lua_settop(L, top);
    return status;
}

int LuaCallMethod(const char* object, const char* method)
{
    return KnownCallFor(object, method).Call();
}

std::string LuaQuote(std::string_view text, char quote)
{
    std::string quoted(1, quote);
    for (unsigned char c : text) {
        switch (c) {
        case '"':
        case '\'':
            if (c == static_cast<unsigned char>(quote))
                quoted += '\\';
            quoted += static_cast<char>(c);
            break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        default:
            if (c < 32 || c == 127) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\%03u", c);
                quoted += escape;
            } else {
                quoted += static_cast<char>(c);
            }
        }
    }
    return quoted + quote;
}

namespace {

// Pushes the value reached from the global table by the keys given as the
// arguments. Runs inside a protected call, like PushPathStep.
int PushKeysStep(lua_State* L)
{
    const int count = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (int i = 1; i <= count; ++i) {
        if (!IsIndexable(L, -1)) {
            lua_pushnil(L);
            return 1;
        }
        lua_pushvalue(L, i);
        lua_gettable(L, -2);
        lua_remove(L, -2);
    }
    return 1;
}

// Arguments (table, key): pushes table[key] with its metamethods, protected.
int GetFieldStep(lua_State* L)
{
    lua_settop(L, 2);
    lua_gettable(L, 1);
    return 1;
}

void PushKey(lua_State* L, const GLuaKey& key)
{
    if (key.number)
        lua_pushnumber(L, key.index);
    else
        lua_pushlstring(L, key.text.data(), key.text.size());
}

// Pushes the value at the keys (nil when it cannot be reached) and answers
// the stack top to restore afterwards.
int PushKeys(lua_State* L, const GLuaKeys& keys)
{
    const int saved = lua_gettop(L);
    if (!lua_checkstack(L, static_cast<int>(keys.size()) + 4)) {
        lua_pushnil(L);
        return saved;
    }
    lua_pushcfunction(L, PushKeysStep);
    for (const GLuaKey& key : keys)
        PushKey(L, key);
    if (GLua4_PCall(L, static_cast<int>(keys.size()), 1) != 0) {
        lua_settop(L, saved);
        lua_pushnil(L);
    }
    return saved;
}

std::string NumberText(double number, const char* format)
{
    char text[64];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

GLuaValue ReadValue(lua_State* L, int index)
{
    GLuaValue value;
    const int type = lua_type(L, index);
    value.type = type == LUA_TLIGHTUSERDATA ? "userdata" : lua_typename(L, type);
    if (type == LUA_TSTRING) {
        std::size_t length;
        const char* text = lua_tolstring(L, index, &length);
        value.text.assign(text, length);
    } else if (type == LUA_TNUMBER) {
        value.number = lua_tonumber(L, index);
    }
    return value;
}

// The key at the index, read without converting it in place (a key turned
// into a string would break the walk of `lua_next`).
void ReadKey(lua_State* L, int index, GLuaField& field)
{
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        std::size_t length;
        const char* text = lua_tolstring(L, index, &length);
        field.key.text.assign(text, length);
        break;
    }
    case LUA_TNUMBER:
        field.key.number = true;
        field.key.index = lua_tonumber(L, index);
        field.key.text = NumberText(field.key.index, "%.14g");
        break;
    case LUA_TBOOLEAN:
        field.reachable = false;
        field.key.text = lua_toboolean(L, index) ? "true" : "false";
        break;
    default:
        field.reachable = false;
        field.key.text = std::string(luaL_typename(L, index)) + ": " + GSys_Format("%p", lua_topointer(L, index));
        break;
    }
}

std::optional<GString> ClassName(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER)
        return std::nullopt;
    // A copy: a number converted in place would change the value itself.
    lua_pushvalue(L, index);
    std::size_t length;
    const char* text = lua_tolstring(L, -1, &length);
    GString name(std::string_view(text, length));
    lua_pop(L, 1);
    return name;
}

bool IsReservedWord(std::string_view text)
{
    static const char* const kWords[] = {
        "and", "break", "do", "else", "elseif", "end", "false", "for", "function", "if", "in",
        "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while",
    };
    for (const char* word : kWords)
        if (text == word)
            return true;
    return false;
}

}  // namespace

bool LuaIsName(std::string_view text)
{
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front())))
        return false;
    for (const char c : text)
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && c != '_')
            return false;
    return !IsReservedWord(text);
}

GLuaKeys LuaSplitPath(std::string_view path)
{
    GLuaKeys keys;
    if (path.empty())
        return keys;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = std::min(path.find('.', start), path.size());
        const std::string_view part = path.substr(start, dot - start);
        GLuaKey key;
        if (!part.empty() && std::isdigit(static_cast<unsigned char>(part.front()))) {
            key.number = true;
            for (std::size_t i = 0; i < part.size() && std::isdigit(static_cast<unsigned char>(part[i])); ++i)
                key.index = key.index * 10 + (part[i] - '0');
            key.text = NumberText(key.index, "%.14g");
        } else {
            key.text = part;
        }
        keys.push_back(std::move(key));
        if (dot == path.size())
            break;
        start = dot + 1;
    }
    return keys;
}

std::string LuaJoinPath(const GLuaKeys& keys)
{
    std::string path;
    for (const GLuaKey& key : keys) {
        if (!path.empty())
            path += '.';
        path += key.text;
    }
    return path;
}

std::string LuaKeysExpression(const GLuaKeys& keys)
{
    std::string expression;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const GLuaKey& key = keys[i];
        if (!key.number && LuaIsName(key.text)) {
            expression += (i ? "." : "") + key.text;
            continue;
        }
        if (i == 0)
            expression = "globals()";
        expression += "[" + (key.number ? NumberText(key.index, "%.17g") : LuaQuote(key.text)) + "]";
    }
    return expression;
}

GLuaValue LuaGetValue(const GLuaKeys& keys)
{
    if (!gState)
        return {};
    const int saved = PushKeys(gState, keys);
    GLuaValue value = ReadValue(gState, -1);
    lua_settop(gState, saved);
    return value;
}

std::optional<GVector<GLuaField>> LuaWalkTable(const GLuaKeys& keys)
{
    if (!gState)
        return std::nullopt;
    lua_State* L = gState;
    const int saved = PushKeys(L, keys);
    if (!lua_istable(L, -1)) {
        lua_settop(L, saved);
        return std::nullopt;
    }
    const int table = lua_gettop(L);
    // Tables whose _class may come through a metamethod, by field number:
    // read after the walk, since a metamethod could change the table walked.
    lua_newtable(L);
    const int pending = lua_gettop(L);
    GVector<GLuaField> fields;
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        GLuaField field;
        ReadKey(L, -2, field);
        field.value = ReadValue(L, -1);
        if (lua_istable(L, -1)) {
            lua_pushliteral(L, "_class");
            lua_rawget(L, -2);
            field.className = ClassName(L, -1);
            lua_pop(L, 1);
            if (!field.className && lua_getmetatable(L, -1)) {
                lua_pop(L, 1);
                lua_pushvalue(L, -1);
                lua_rawseti(L, pending, static_cast<int>(fields.size()) + 1);
            }
        }
        fields.push_back(std::move(field));
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    while (lua_next(L, pending) != 0) {
        const auto at = static_cast<std::size_t>(lua_tonumber(L, -2)) - 1;
        lua_pushcfunction(L, GetFieldStep);
        lua_pushvalue(L, -2);
        lua_pushliteral(L, "_class");
        if (GLua4_PCall(L, 2, 1) == 0)
            fields[at].className = ClassName(L, -1);
        lua_settop(L, pending + 1);  // the key stays for the next step
    }
    lua_settop(L, saved);
    return fields;
}
