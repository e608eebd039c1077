#include "GSys/Lua/GLua4.h"
#include "GSys/Lua/GLuaGuard.h"
#include "GSys/Lua/GWatchdog.h"

#include "GSys/Core/GError.h"
#include "GSys/Core/GMem.h"
#include "platform/FileReplace.h"
#include "platform/PathResolver.h"

#include <lua.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <string>
#include <utility>

// Lua is built as C here: an error is a longjmp, which skips C++ destructors.
// The library functions below therefore keep C++ objects out of any frame
// that can raise a Lua error, and catch C++ exceptions before returning.

namespace {

// --------------------------------------------------------------- the stack

const char* const kErrorMessage = "_ERRORMESSAGE";
const char* const kAlert = "_ALERT";

constexpr int kFileError = LUA_ERRFILE;

// Registry keys (their addresses): whether _ERRORMESSAGE is running, the Lua
// 4 methods of each tag, and the metatables of each tag made by newtag: one
// for tables and one for userdata, which scripts never get hold of (see
// lua4GetMetatable).
char reportingKey;
// Registry reference of the error handler of the state opened last: an
// integer key reads the registry's array part, the cheapest lookup there is.
int handlerRef = LUA_NOREF;
char methodsKey;
char metatablesKey;
char userdataMetatablesKey;

int absIndex(lua_State* L, int index)
{
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

void pushRegistry(lua_State* L, void* key)
{
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Pushes a global read raw (no tag method of undefined globals runs) and
// tells whether it is a function.
bool pushGlobalFunction(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    return lua_isfunction(L, -1);
}

// Pushes globals[table][field], or globals[field] without a table.
void pushLibraryField(lua_State* L, const char* table, const char* field)
{
    if (!table) {
        lua_getfield(L, LUA_GLOBALSINDEX, field);
        return;
    }
    lua_getfield(L, LUA_GLOBALSINDEX, table);
    lua_getfield(L, -1, field);
    lua_remove(L, -2);
}

// A number argument truncated to int as Lua 4 did (NaN becomes 0).
int toInt(lua_Number n)
{
    if (std::isnan(n))
        return 0;
    return static_cast<int>(std::clamp(n, static_cast<lua_Number>(INT_MIN), static_cast<lua_Number>(INT_MAX)));
}

int checkInt(lua_State* L, int arg) { return toInt(luaL_checknumber(L, arg)); }

void rawGetAt(lua_State* L, int table, lua_Number i)
{
    lua_pushnumber(L, i);
    lua_rawget(L, table);
}

// Pops a value into table[i].
void rawSetAt(lua_State* L, int table, lua_Number i)
{
    lua_pushnumber(L, i);
    lua_insert(L, -2);
    lua_rawset(L, table);
}

// ------------------------------------------------------------- error path

// Pushes the message at `index` as a string.
void pushMessageText(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
        lua_pushvalue(L, index);
        lua_tostring(L, -1);
    } else {
        lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, index));
    }
}

bool reporting(lua_State* L)
{
    pushRegistry(L, &reportingKey);
    const bool on = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return on;
}

void setReporting(lua_State* L, bool on)
{
    lua_pushlightuserdata(L, &reportingKey);
    lua_pushboolean(L, on);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Passes the message at `index` to _ERRORMESSAGE. An error inside it, or one
// raised while a report runs, is dropped: reports never recurse.
void reportError(lua_State* L, int index)
{
    index = absIndex(L, index);
    if (reporting(L))
        return;
    if (!pushGlobalFunction(L, kErrorMessage)) {
        lua_pop(L, 1);
        return;
    }
    pushMessageText(L, index);
    setReporting(L, true);
    {
        GLuaLimitScope scope(L);
        if (lua_pcall(L, 1, 0, 0) != 0)
            lua_pop(L, 1);
    }
    setReporting(L, false);
}

// Message handler of GLua4_PCall: it runs on top of the failing stack, so
// _ERRORMESSAGE can still walk its frames.
int errorHandler(lua_State* L)
{
    lua_settop(L, 1);
    pushMessageText(L, 1);
    lua_replace(L, 1);
    reportError(L, 1);
    return 1;
}

// Frames of the layer itself, left out of tracebacks.
bool internalFrame(lua_State* L, lua_Debug* ar)
{
    lua_getinfo(L, "f", ar);
    const bool internal = lua_tocfunction(L, -1) == errorHandler;
    lua_pop(L, 1);
    return internal;
}

void addFrame(luaL_Buffer* b, lua_State* L, lua_Debug* ar, int number)
{
    lua_getinfo(L, "Snl", ar);
    char text[160];
    std::snprintf(text, sizeof text, "%4d:  ", number);
    luaL_addstring(b, text);
    const bool named = ar->name != nullptr;
    if (std::strcmp(ar->what, "tail") == 0)
        std::snprintf(text, sizeof text, "(tail call)");
    else if (named)
        std::snprintf(text, sizeof text, "function `%.60s'", ar->name);
    else if (*ar->what == 'm')
        std::snprintf(text, sizeof text, "main of %s", ar->short_src);
    else if (*ar->what == 'C')
        std::snprintf(text, sizeof text, "C function");
    else
        std::snprintf(text, sizeof text, "function <%d:%s>", ar->linedefined, ar->short_src);
    luaL_addstring(b, text);
    if (ar->currentline > 0) {
        std::snprintf(text, sizeof text, " at line %d", ar->currentline);
        luaL_addstring(b, text);
    }
    if (named && *ar->what != 'C') {
        std::snprintf(text, sizeof text, " [%s]", ar->short_src);
        luaL_addstring(b, text);
    }
    luaL_addchar(b, '\n');
}

// Lua 4's traceback: the calling frames from the innermost, at most the first
// 10 and the last 20 of a deep stack.
void addTraceback(luaL_Buffer* b, lua_State* L)
{
    constexpr int kFirst = 10;
    constexpr int kLast = 20;
    lua_Debug ar;
    int total = 0;
    for (int level = 1; lua_getstack(L, level, &ar); ++level)
        total += internalFrame(L, &ar) ? 0 : 1;
    if (total > 0)
        luaL_addstring(b, "stack traceback:\n");
    int number = 0;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        if (internalFrame(L, &ar))
            continue;
        ++number;
        if (number > kFirst && number <= total - kLast) {
            if (number == kFirst + 1)
                luaL_addstring(b, "       ...\n");
            continue;
        }
        addFrame(b, L, &ar, number);
    }
}

// The default _ERRORMESSAGE: "error: <message>" and the traceback, to _ALERT.
int defaultErrorMessage(lua_State* L)
{
    lua_settop(L, 1);
    pushMessageText(L, 1);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    luaL_addstring(&b, "error: ");
    lua_pushvalue(L, 2);
    luaL_addvalue(&b);
    luaL_addchar(&b, '\n');
    addTraceback(&b, L);
    luaL_pushresult(&b);
    if (pushGlobalFunction(L, kAlert)) {
        lua_pushvalue(L, -2);
        lua_call(L, 1, 0);
    }
    return 0;
}

int defaultAlert(lua_State* L)
{
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    std::fwrite(text, 1, size, stderr);
    return 0;
}

// Translates and loads without reporting; leaves the function or the message.
int loadChunk(lua_State* L, const char* buffer, std::size_t size, const char* name)
{
    // Lua 5.1 does not verify bytecode fully: a crafted binary chunk could crash it.
    if (size > 0 && buffer[0] == LUA_SIGNATURE[0]) {
        // A file ("@name") or a given name ("=name") is shown as Lua shows it.
        const bool marked = *name == '@' || *name == '=';
        lua_pushfstring(L, "%s: precompiled chunks are not accepted", marked ? name + 1 : name);
        return LUA_ERRSYNTAX;
    }
    std::string code;
    bool translated = true;
    try {
        code = GLua4_Translate(std::string_view(buffer, size));
    } catch (...) {
        translated = false;
    }
    if (!translated) {
        lua_pushliteral(L, "not enough memory");
        return LUA_ERRMEM;
    }
    return luaL_loadbuffer(L, code.data(), code.size(), name);
}

// Lua 4's result convention: the results, or a non-nil value when there are
// none; on an error nil and the kind of error.
int lua4Results(lua_State* L, int status, int base)
{
    if (status == 0) {
        if (lua_gettop(L) > base)
            return lua_gettop(L) - base;
        lua_pushlightuserdata(L, nullptr);
        return 1;
    }
    const char* kind = "run-time error";
    if (status == LUA_ERRSYNTAX)
        kind = "syntax error";
    else if (status == LUA_ERRMEM)
        kind = "memory error";
    else if (status == LUA_ERRERR)
        kind = "error in error handling";
    else if (status == kFileError)
        kind = "file error";
    lua_pushnil(L);
    lua_pushstring(L, kind);
    return 2;
}

// ------------------------------------------------------------------- files

// Pushes the path a script's file name stands for (found without regard to
// case and with "\" as "/", or where to create it).
void pushResolved(lua_State* L, const char* name)
{
    std::string path;
    try {
        path = PathResolver::instance().resolve(name);
    } catch (...) {
        path.clear();
    }
    if (path.empty())
        lua_pushstring(L, name);
    else
        lua_pushlstring(L, path.data(), path.size());
}

void invalidatePaths()
{
    try {
        PathResolver::instance().invalidate();
    } catch (...) {
        // A stale cache only delays seeing the change.
    }
}

// Pushes the contents of the file at `path`, or a message and false.
bool pushFileContents(lua_State* L, const char* path, const char* name)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        lua_pushfstring(L, "cannot open %s: %s", name, std::strerror(errno));
        return false;
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    std::size_t got = 0;
    do {
        got = std::fread(luaL_prepbuffer(&b), 1, LUAL_BUFFERSIZE, file);
        luaL_addsize(&b, got);
    } while (got == LUAL_BUFFERSIZE);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    luaL_pushresult(&b);
    if (!failed)
        return true;
    lua_pop(L, 1);
    lua_pushfstring(L, "cannot read %s: %s", name, std::strerror(error));
    return false;
}

// Loads a script file, translated; leaves the function or the message.
int loadFile(lua_State* L, const char* name)
{
    pushResolved(L, name);
    const int path = lua_gettop(L);
    if (!pushFileContents(L, lua_tostring(L, path), name)) {
        lua_remove(L, path);
        return kFileError;
    }
    lua_pushfstring(L, "@%s", name);
    std::size_t size = 0;
    const char* code = lua_tolstring(L, path + 1, &size);
    const int status = loadChunk(L, code, size, lua_tostring(L, -1));
    lua_replace(L, path);
    lua_settop(L, path);
    return status;
}

int lua4DoFile(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    const int status = loadFile(L, name);
    if (status != 0) {
        reportError(L, -1);
        lua_pop(L, 1);
        return lua4Results(L, status, 1);
    }
    return lua4Results(L, GLua4_PCall(L, 0, LUA_MULTRET), 1);
}

// Lua 5.1's loadfile over the resolver, translated.
int lua4LoadFile(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    if (loadFile(L, name) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// Lua 5.1's loadstring and load accept precompiled chunks, which it does
// not verify: a crafted one crashes it. These load source only, translated
// as every other chunk.
int lua4LoadString(lua_State* L)
{
    std::size_t size = 0;
    const char* code = luaL_checklstring(L, 1, &size);
    const char* name = luaL_optstring(L, 2, code);
    lua_settop(L, 2);
    if (loadChunk(L, code, size, name) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// Text load collects from its reader, at most this much: a reader that never
// ends would otherwise take all memory before the chunk is read. Each piece
// counts 64 bytes more, for its slot in the table that holds it and for the
// reader's call, so that a reader of single characters stops after a
// million calls, not sixty-four.
constexpr std::size_t kMaxLoadSize = 64 * 1024 * 1024;
constexpr std::size_t kPieceCost = 64;

// Calls the reader (index 1) for the pieces of a chunk into the table at 3
// and answers their count, or -1 with the message pushed.
int collectPieces(lua_State* L)
{
    int count = 0;
    std::size_t total = 0;
    while (true) {
        lua_pushvalue(L, 1);
        if (lua_pcall(L, 0, 1, 0) != 0)
            return -1;
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return count;
        }
        if (lua_type(L, -1) != LUA_TSTRING) {
            lua_pop(L, 1);
            lua_pushliteral(L, "reader function must return a string");
            return -1;
        }
        const std::size_t size = lua_objlen(L, -1);
        if (size == 0) {
            lua_pop(L, 1);
            return count;
        }
        total += size + kPieceCost;
        if (total > kMaxLoadSize) {
            lua_pop(L, 1);
            lua_pushliteral(L, "chunk too long (more than 64 MB or a million pieces)");
            return -1;
        }
        lua_rawseti(L, 3, ++count);
    }
}

int lua4Load(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 2);
    lua_newtable(L);
    const int count = collectPieces(L);
    if (count >= 0) {
        luaL_Buffer b;
        luaL_buffinit(L, &b);
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, 3, i);
            luaL_addvalue(&b);
        }
        luaL_pushresult(&b);
        std::size_t size = 0;
        const char* code = lua_tolstring(L, -1, &size);
        if (loadChunk(L, code, size, name) == 0)
            return 1;
    }
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int fileResult(lua_State* L, bool ok, int error, const char* name)
{
    if (ok) {
        invalidatePaths();
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushnil(L);
    lua_pushfstring(L, "%s: %s", name, std::strerror(error));
    lua_pushinteger(L, error);
    return 3;
}

int lua4Remove(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    pushResolved(L, name);
    const bool ok = std::remove(lua_tostring(L, -1)) == 0;
    return fileResult(L, ok, errno, name);
}

int lua4Rename(lua_State* L)
{
    const char* from = luaL_checkstring(L, 1);
    const char* to = luaL_checkstring(L, 2);
    pushResolved(L, from);
    pushResolved(L, to);
    const bool ok = std::rename(lua_tostring(L, -2), lua_tostring(L, -1)) == 0;
    return fileResult(L, ok, errno, from);
}

// Upvalues of readfrom/writeto/appendto.
enum { kOpenUp = 1, kSelectUp, kTypeUp, kStandardUp };

// Files that writeto and appendto write: Lua file handles whose stream is a
// CheckedFile's, so that a file written from its start replaces the old one
// only once closed whole. The handle's environment holds what io.close and
// the collector call ("__close"), the file ("__checked") and the script's
// name for it ("__name").

// Null, with the error number, when the file cannot be opened.
CheckedFile* openCheckedFile(const char* path, const char* mode, int& error)
{
    CheckedFile* file = nullptr;
    try {
        file = G_NEW(CheckedFile);
        if (file && file->Open(path, mode)) {
            // Unbuffered: each write answers whether its bytes reached the file.
            std::setvbuf(file->Stream(), nullptr, _IONBF, 0);
            return file;
        }
        error = file ? file->Error() : ENOMEM;
    } catch (...) {
        error = ENOMEM;
    }
    GMem_Delete(file);
    return nullptr;
}

// Closes and deletes the file; 0, or the error number of its first failure.
int closeCheckedFile(CheckedFile* file)
{
    int error = 0;
    try {
        if (!file->Close())
            error = file->Error();
    } catch (...) {
        error = ENOMEM;
    }
    GMem_Delete(file);
    return error;
}

// Logs the failure once, as the script file functions do, and answers as
// io.close does: nil, the message and the error number.
int checkedFailure(lua_State* L, const char* name, int error)
{
    lua_pushnil(L);
    lua_pushfstring(L, "cannot write %s: %s", name, std::strerror(error));
    GSys_WriteError("%s", lua_tostring(L, -1));
    lua_pushinteger(L, error);
    return 3;
}

int closeChecked(lua_State* L)
{
    auto* stream = static_cast<std::FILE**>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
    lua_getfenv(L, 1);
    const int environment = lua_gettop(L);
    lua_getfield(L, environment, "__checked");
    auto* file = static_cast<CheckedFile*>(lua_touserdata(L, -1));
    lua_pushnil(L);
    lua_setfield(L, environment, "__checked");
    *stream = nullptr;
    const int error = file ? closeCheckedFile(file) : 0;
    if (error == 0) {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_getfield(L, environment, "__name");
    return checkedFailure(L, lua_tostring(L, -1), error);
}

// Pushes a handle of the file `name` opened with `mode` ("w" or "a"), or
// nil, the message and the error number.
int openChecked(lua_State* L, const char* name, const char* mode)
{
    auto* stream = static_cast<std::FILE**>(lua_newuserdata(L, sizeof(std::FILE*)));
    *stream = nullptr;
    luaL_getmetatable(L, LUA_FILEHANDLE);
    lua_setmetatable(L, -2);
    lua_createtable(L, 0, 3);
    lua_pushcfunction(L, closeChecked);
    lua_setfield(L, -2, "__close");
    lua_pushstring(L, name);
    lua_setfield(L, -2, "__name");
    pushResolved(L, name);
    int error = 0;
    CheckedFile* file = openCheckedFile(lua_tostring(L, -1), mode, error);
    lua_pop(L, 1);
    if (!file)
        return checkedFailure(L, name, error);
    lua_pushlightuserdata(L, file);
    lua_setfield(L, -2, "__checked");
    lua_setfenv(L, -2);
    *stream = file->Stream();
    return 1;
}

bool isOpenFile(lua_State* L, int index)
{
    index = absIndex(L, index);
    lua_pushvalue(L, lua_upvalueindex(kTypeUp));
    lua_pushvalue(L, index);
    lua_call(L, 1, 1);
    const char* type = lua_tostring(L, -1);
    const bool open = type && std::strcmp(type, "file") == 0;
    lua_pop(L, 1);
    return open;
}

// Makes the file at `index` the current input (or output) and returns it.
int selectFile(lua_State* L, int index)
{
    index = absIndex(L, index);
    lua_pushvalue(L, lua_upvalueindex(kSelectUp));
    lua_pushvalue(L, index);
    lua_call(L, 1, 1);
    return 1;
}

// Closes the current file unless it is the standard one, then selects that.
// Answers the standard file, or what the close answered when it failed
// (nil, the message, the error number).
int restoreStandard(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(kSelectUp));
    lua_call(L, 0, 1);
    bool failed = false;
    if (!lua_rawequal(L, -1, lua_upvalueindex(kStandardUp)) && isOpenFile(L, -1)) {
        lua_getfield(L, -1, "close");
        lua_insert(L, -2);
        lua_call(L, 1, 3);
        failed = lua_isnil(L, -3);
    }
    selectFile(L, lua_upvalueindex(kStandardUp));
    if (!failed)
        return 1;
    lua_pop(L, 1);
    return 3;
}

// Lua 4's readfrom/writeto/appendto: a name opens that file as the current
// input or output, a file handle is selected, no argument goes back to the
// standard file. Returns the handle, or nil and the message.
int redirect(lua_State* L, const char* mode)
{
    if (lua_isnoneornil(L, 1))
        return restoreStandard(L);
    if (isOpenFile(L, 1))
        return selectFile(L, 1);
    const char* name = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    if (*mode != 'r') {
        if (openChecked(L, name, mode) != 1)
            return 3;
        invalidatePaths();
        return selectFile(L, -1);
    }
    lua_pushvalue(L, lua_upvalueindex(kOpenUp));
    pushResolved(L, name);
    lua_pushstring(L, mode);
    lua_call(L, 2, 2);
    if (lua_isnil(L, -2))
        return 2;
    return selectFile(L, -2);
}

int lua4ReadFrom(lua_State* L) { return redirect(L, "r"); }

int lua4WriteTo(lua_State* L) { return redirect(L, "w"); }

int lua4AppendTo(lua_State* L)
{
    luaL_checkstring(L, 1);
    return redirect(L, "a");
}

// Calls the method `name` of the file handle at 1 with the arguments above it.
int callFileMethod(lua_State* L, const char* name, int nargs)
{
    const int base = lua_gettop(L) - nargs;
    lua_getfield(L, 1, name);
    lua_pushvalue(L, 1);
    for (int i = 1; i <= nargs; ++i)
        lua_pushvalue(L, base + i);
    lua_call(L, nargs + 1, LUA_MULTRET);
    return lua_gettop(L) - base - nargs;
}

int lua4Seek(lua_State* L)
{
    luaL_checkudata(L, 1, LUA_FILEHANDLE);
    const char* whence = luaL_optstring(L, 2, "cur");
    const lua_Number offset = luaL_optnumber(L, 3, 0);
    lua_settop(L, 1);
    lua_pushstring(L, whence);
    lua_pushnumber(L, offset);
    return callFileMethod(L, "seek", 2);
}

// flush(handle) flushes that file, flush() every open file.
int lua4Flush(lua_State* L)
{
    if (!lua_isnoneornil(L, 1)) {
        luaL_checkudata(L, 1, LUA_FILEHANDLE);
        lua_settop(L, 1);
        return callFileMethod(L, "flush", 0);
    }
    const bool ok = std::fflush(nullptr) == 0;
    return fileResult(L, ok, errno, "flush");
}

// ------------------------------------------------------------ base library

// Lua 4's getn: the field n when it is a number, otherwise the largest
// numeric key (with a non-nil value), truncated to an integer.
int getn(lua_State* L, int table)
{
    lua_pushliteral(L, "n");
    lua_rawget(L, table);
    if (lua_type(L, -1) == LUA_TNUMBER) {
        const int n = toInt(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return n;
    }
    lua_pop(L, 1);
    lua_Number largest = 0;
    lua_pushnil(L);
    while (lua_next(L, table)) {
        if (lua_type(L, -2) == LUA_TNUMBER)
            largest = std::max(largest, lua_tonumber(L, -2));
        lua_pop(L, 1);
    }
    return toInt(largest);
}

void setN(lua_State* L, int table, lua_Number n)
{
    lua_pushliteral(L, "n");
    lua_pushnumber(L, n);
    lua_rawset(L, table);
}

int lua4Getn(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushinteger(L, getn(L, 1));
    return 1;
}

void checkShift(lua_State* L, const char* function, lua_Number from, lua_Number to)
{
    if (to - from > kLuaMaxShift)
        luaL_error(L, "%s: %f elements to move, more than a table holds", function, to - from);
}

// tinsert(t, v) appends, tinsert(t, pos, v) shifts t[pos..n] up; t.n grows.
int lua4Tinsert(lua_State* L)
{
    const int value = lua_gettop(L);
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_Number n = getn(L, 1);
    const lua_Number pos = value == 2 ? n + 1 : checkInt(L, 2);
    checkShift(L, "tinsert", pos, n);
    setN(L, 1, n + 1);
    for (; n >= pos; --n) {
        rawGetAt(L, 1, n);
        rawSetAt(L, 1, n + 1);
    }
    lua_pushvalue(L, value);
    rawSetAt(L, 1, pos);
    return 0;
}

// tremove(t [, pos]) removes t[pos] (default the last), shifting down; t.n shrinks.
int lua4Tremove(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const lua_Number n = getn(L, 1);
    lua_Number pos = lua_isnoneornil(L, 2) ? n : checkInt(L, 2);
    if (n <= 0)
        return 0;
    checkShift(L, "tremove", pos, n);
    lua_settop(L, 2);
    rawGetAt(L, 1, pos);
    for (; pos < n; ++pos) {
        rawGetAt(L, 1, pos + 1);
        rawSetAt(L, 1, pos);
    }
    setN(L, 1, n - 1);
    lua_pushnil(L);
    rawSetAt(L, 1, n);
    return 1;
}

// Calls f(key, value) for each pair; stops at the first non-nil result.
int lua4Foreach(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -3);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 2);
    }
    return 0;
}

int lua4Foreachi(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    const lua_Number n = getn(L, 1);
    for (lua_Number i = 1; i <= n; ++i) {
        lua_pushvalue(L, 2);
        lua_pushnumber(L, i);
        rawGetAt(L, 1, i);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 1);
    }
    return 0;
}

// sort(t [, comp]) over t[1..getn(t)], through table.sort (upvalue) on a copy
// since table.sort only sees #t.
int lua4Sort(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    if (!lua_isnoneornil(L, 2))
        luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    const int n = getn(L, 1);
    lua_createtable(L, std::clamp(n, 0, 1 << 16), 0);
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 1, i);
        if (lua_isnil(L, -1))
            return luaL_argerror(L, 1, lua_pushfstring(L, "element %d of %d is nil", i, n));
        lua_rawseti(L, 3, i);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 3);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 0);
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 3, i);
        lua_rawseti(L, 1, i);
    }
    return 0;
}

// Swaps the global _ERRORMESSAGE with the value at `index` (raw).
void swapErrorMessage(lua_State* L, int index)
{
    lua_pushstring(L, kErrorMessage);
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, kErrorMessage);
    lua_pushvalue(L, index);
    lua_rawset(L, LUA_GLOBALSINDEX);
    lua_replace(L, index);
}

// call(f, args [, mode [, handler]]): f(args[1..getn(args)]). With "x" in
// mode an error is reported (to `handler` if one is given, nil included)
// and call returns nil; otherwise the error propagates.
int lua4Call(lua_State* L)
{
    luaL_checkany(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    const bool isProtected = std::strchr(luaL_optstring(L, 3, ""), 'x') != nullptr;
    const bool hasHandler = lua_gettop(L) >= 4;
    const int n = std::max(getn(L, 2), 0);
    lua_settop(L, 4);
    luaL_checkstack(L, std::min(n, LUAI_MAXCSTACK) + 3, "too many arguments");
    if (isProtected)
        lua_pushcfunction(L, errorHandler);
    const int base = lua_gettop(L);
    lua_pushvalue(L, 1);
    for (int i = 1; i <= n; ++i)
        lua_rawgeti(L, 2, i);
    if (!isProtected) {
        lua_call(L, n, LUA_MULTRET);
        return lua_gettop(L) - base;
    }
    if (hasHandler)
        swapErrorMessage(L, 4);
    const int status = lua_pcall(L, n, LUA_MULTRET, base);
    if (hasHandler)
        swapErrorMessage(L, 4);
    if (status == 0)
        return lua_gettop(L) - base;
    lua_pushnil(L);
    return 1;
}

int lua4DoString(lua_State* L)
{
    std::size_t size = 0;
    const char* code = luaL_checklstring(L, 1, &size);
    const char* name = luaL_optstring(L, 2, code);
    lua_settop(L, 2);
    return lua4Results(L, GLua4_DoBuffer(L, code, size, name), 2);
}

// globals() is the table of globals; globals(t) makes t that table (for the
// chunks loaded from then on) and returns the old one.
int lua4Globals(lua_State* L)
{
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    if (!lua_isnone(L, 1)) {
        luaL_checktype(L, 1, LUA_TTABLE);
        lua_pushvalue(L, 1);
        lua_replace(L, LUA_GLOBALSINDEX);
    }
    return 1;
}

int lua4GetGlobal(lua_State* L)
{
    luaL_checkstring(L, 1);
    lua_settop(L, 1);
    lua_gettable(L, LUA_GLOBALSINDEX);
    return 1;
}

int lua4SetGlobal(lua_State* L)
{
    luaL_checkstring(L, 1);
    lua_settop(L, 2);
    lua_settable(L, LUA_GLOBALSINDEX);
    return 0;
}

// Lua 4's collectgarbage([limit]) took a number and collected; Lua 5.1's
// (the upvalue) takes an option name.
int lua4CollectGarbage(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TSTRING) {
        lua_gc(L, LUA_GCCOLLECT, 0);
        return 0;
    }
    const int nargs = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, nargs, LUA_MULTRET);
    return lua_gettop(L);
}

// strrep (and string.rep) with a result of at most kMaxRepeat bytes: one call
// asking for gigabytes would stall the game for seconds and then end it for
// want of memory; the longest text scripts build this way is a few lines.
constexpr double kMaxRepeat = 64.0 * 1024 * 1024;

int lua4StrRep(lua_State* L)
{
    std::size_t length = 0;
    luaL_checklstring(L, 1, &length);
    const double count = luaL_checknumber(L, 2);
    // The library would still count an empty text up to 2^31 times.
    if (length == 0 || !(count >= 1)) {
        lua_pushliteral(L, "");
        return 1;
    }
    if (static_cast<double>(length) * std::floor(count) > kMaxRepeat)
        return luaL_error(L, "strrep: a text of %f bytes is too long", static_cast<double>(length) * std::floor(count));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// The helper of the translated "for k, v in t do": a table iterates with
// next (the upvalue); anything else is already an iterator triple.
int lua4Iter(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TTABLE)
        return lua_gettop(L);
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_pushnil(L);
    return 3;
}

// -------------------------------------------------------------------- tags

// Lua 4's built-in tags; newtag hands out the numbers after them.
enum { kUserdataTag, kNilTag, kNumberTag, kStringTag, kTableTag, kFunctionTag, kFirstNewTag };

const char* const kTagField = "__lua4tag";  // in a tag's metatable: its number

struct Event {
    const char* name;
    const char* metamethod;  // nullptr: kept for gettagmethod only
};

constexpr Event kEvents[] = {
    {"gettable", "__index"}, {"index", "__index"}, {"settable", "__newindex"},
    {"add", "__add"},        {"sub", "__sub"},     {"mul", "__mul"},
    {"div", "__div"},        {"pow", "__pow"},     {"unm", "__unm"},
    {"lt", "__lt"},          {"concat", "__concat"}, {"function", "__call"},
    {"gc", nullptr},         {"getglobal", nullptr}, {"setglobal", nullptr},
};

const Event* findEvent(const char* name)
{
    for (const Event& e : kEvents) {
        if (std::strcmp(e.name, name) == 0)
            return &e;
    }
    return nullptr;
}

int tagOf(lua_State* L, int index)
{
    if (lua_getmetatable(L, index)) {
        lua_pushstring(L, kTagField);
        lua_rawget(L, -2);
        const bool tagged = lua_type(L, -1) == LUA_TNUMBER;
        const int tag = toInt(lua_tonumber(L, -1));
        lua_pop(L, 2);
        if (tagged)
            return tag;
    }
    switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL:
        return kNilTag;
    case LUA_TBOOLEAN:  // Lua 4 had no booleans: a comparison gave 1 or nil
        return lua_toboolean(L, index) ? kNumberTag : kNilTag;
    case LUA_TNUMBER:
        return kNumberTag;
    case LUA_TSTRING:
        return kStringTag;
    case LUA_TTABLE:
        return kTableTag;
    case LUA_TFUNCTION:
        return kFunctionTag;
    default:
        return kUserdataTag;
    }
}

int lua4Tag(lua_State* L)
{
    luaL_checkany(L, 1);
    lua_pushinteger(L, tagOf(L, 1));
    return 1;
}

int lua4NewTag(lua_State* L)
{
    pushRegistry(L, &methodsKey);
    const int tag = static_cast<int>(lua_objlen(L, -1)) + 1;
    lua_newtable(L);
    lua_rawseti(L, -2, tag);
    for (void* key : {&metatablesKey, &userdataMetatablesKey}) {
        pushRegistry(L, key);
        lua_newtable(L);
        lua_pushinteger(L, tag);
        lua_setfield(L, -2, kTagField);
        lua_rawseti(L, -2, tag);
        lua_pop(L, 1);
    }
    lua_pushinteger(L, tag);
    return 1;
}

// Pushes the metatable of a tag made by newtag for tables or for userdata
// (nil for the other tags).
void pushTagMetatable(lua_State* L, int tag, bool userdata)
{
    pushRegistry(L, userdata ? &userdataMetatablesKey : &metatablesKey);
    lua_rawgeti(L, -1, tag);
    lua_remove(L, -2);
}

// settag(o, tag) gives a table or userdata the tag; its built-in tag clears it.
int lua4SetTag(lua_State* L)
{
    const int type = lua_type(L, 1);
    luaL_argcheck(L, type == LUA_TTABLE || type == LUA_TUSERDATA, 1, "table or userdata expected");
    const int tag = checkInt(L, 2);
    lua_settop(L, 2);
    if (tag == (type == LUA_TTABLE ? kTableTag : kUserdataTag)) {
        lua_pushnil(L);
    } else {
        pushTagMetatable(L, tag, type == LUA_TUSERDATA);
        luaL_argcheck(L, lua_istable(L, -1), 2, "not a valid tag");
    }
    lua_setmetatable(L, 1);
    lua_settop(L, 1);
    return 1;
}

// Pushes the table of Lua 4 methods of the tag at `arg`; an unknown tag is an error.
int pushTagMethods(lua_State* L, int arg)
{
    const int tag = checkInt(L, arg);
    pushRegistry(L, &methodsKey);
    lua_rawgeti(L, -1, tag);
    lua_remove(L, -2);
    luaL_argcheck(L, lua_istable(L, -1), arg, "not a valid tag");
    return tag;
}

// globals' __index/__newindex running Lua 4's getglobal(name, nil) and
// setglobal(name, nil, value) methods (the upvalue).
int globalsIndex(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 2);
    lua_pushnil(L);
    lua_call(L, 2, 1);
    return 1;
}

int globalsNewIndex(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 2);
    lua_pushnil(L);
    lua_pushvalue(L, 3);
    lua_call(L, 3, 0);
    return 0;
}

// The getglobal/setglobal methods of tag(nil) run for undefined globals:
// __index/__newindex on the metatable of the current globals table.
void applyGlobalsMethod(lua_State* L, const Event& event, int methods)
{
    const bool get = std::strcmp(event.name, "getglobal") == 0;
    if (!lua_getmetatable(L, LUA_GLOBALSINDEX)) {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setmetatable(L, LUA_GLOBALSINDEX);
    }
    lua_getfield(L, methods, event.name);
    if (!lua_isnil(L, -1))
        lua_pushcclosure(L, get ? globalsIndex : globalsNewIndex, 1);
    lua_setfield(L, -2, get ? "__index" : "__newindex");
    lua_pop(L, 1);
}

// Sets the metamethod of a newtag tag from its Lua 4 methods. "gettable"
// and "index" both become __index (gettable wins): Lua 5.1 only calls it
// for absent keys, as "settable" only runs for absent keys.
void applyTagMethod(lua_State* L, int tag, const Event& event, int methods)
{
    if (tag == kNilTag && !event.metamethod && std::strcmp(event.name, "gc") != 0) {
        applyGlobalsMethod(L, event, methods);
        return;
    }
    if (tag < kFirstNewTag || !event.metamethod)
        return;
    const bool index = std::strcmp(event.metamethod, "__index") == 0;
    for (const bool userdata : {false, true}) {
        pushTagMetatable(L, tag, userdata);
        lua_getfield(L, methods, index ? "gettable" : event.name);
        if (index && lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_getfield(L, methods, "index");
        }
        lua_setfield(L, -2, event.metamethod);
        lua_pop(L, 1);
    }
}

// settagmethod(tag, event, f) returns the old method. Events without a
// Lua 5.1 counterpart for the tag are kept for gettagmethod only.
int lua4SetTagMethod(lua_State* L)
{
    const Event* event = findEvent(luaL_checkstring(L, 2));
    if (!event)
        return luaL_argerror(L, 2, "not a valid event name");
    luaL_argcheck(L, lua_isnoneornil(L, 3) || lua_isfunction(L, 3), 3, "function or nil expected");
    lua_settop(L, 3);
    const int tag = pushTagMethods(L, 1);
    lua_getfield(L, 4, event->name);
    lua_pushvalue(L, 3);
    lua_setfield(L, 4, event->name);
    applyTagMethod(L, tag, *event, 4);
    return 1;
}

int lua4GetTagMethod(lua_State* L)
{
    const Event* event = findEvent(luaL_checkstring(L, 2));
    if (!event)
        return luaL_argerror(L, 2, "not a valid event name");
    pushTagMethods(L, 1);
    lua_getfield(L, -1, event->name);
    return 1;
}

void createTagTables(lua_State* L)
{
    lua_pushlightuserdata(L, &methodsKey);
    lua_newtable(L);
    for (int tag = kUserdataTag; tag < kFirstNewTag; ++tag) {
        lua_newtable(L);
        lua_rawseti(L, -2, tag);
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
    for (void* key : {&metatablesKey, &userdataMetatablesKey}) {
        lua_pushlightuserdata(L, key);
        lua_newtable(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

// getmetatable answers nil for a userdata. The collector runs a userdata's
// __gc at whatever allocation comes next, also inside the engine's own calls
// outside any protected call, where an error would end the program, and in
// the middle of work a finalizer must not see. Holding no userdata's
// metatable (files, proxies, tagged userdata), a script can set no __gc.
int lua4GetMetatable(lua_State* L)
{
    luaL_checkany(L, 1);
    if (lua_type(L, 1) == LUA_TUSERDATA || !lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    luaL_getmetafield(L, 1, "__metatable");
    return 1;
}

// -------------------------------------------------------------------- math

// Lua 4's trigonometry works in degrees.
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

double sinDegrees(double a) { return std::sin(a * kRadiansPerDegree); }
double cosDegrees(double a) { return std::cos(a * kRadiansPerDegree); }
double tanDegrees(double a) { return std::tan(a * kRadiansPerDegree); }
double asinDegrees(double x) { return std::asin(x) / kRadiansPerDegree; }
double acosDegrees(double x) { return std::acos(x) / kRadiansPerDegree; }
double atanDegrees(double x) { return std::atan(x) / kRadiansPerDegree; }

template <double (*F)(double)>
int mathUnary(lua_State* L)
{
    lua_pushnumber(L, F(luaL_checknumber(L, 1)));
    return 1;
}

int mathAtan2(lua_State* L)
{
    lua_pushnumber(L, std::atan2(luaL_checknumber(L, 1), luaL_checknumber(L, 2)) / kRadiansPerDegree);
    return 1;
}

// ------------------------------------------------------------ registration

const luaL_Reg kGlobals[] = {
    {"_ALERT", defaultAlert},
    {"_ERRORMESSAGE", defaultErrorMessage},
    {"globals", lua4Globals},
    {"getglobal", lua4GetGlobal},
    {"setglobal", lua4SetGlobal},
    {"getn", lua4Getn},
    {"tinsert", lua4Tinsert},
    {"tremove", lua4Tremove},
    {"foreach", lua4Foreach},
    {"foreachi", lua4Foreachi},
    {"call", lua4Call},
    {"dostring", lua4DoString},
    {"dofile", lua4DoFile},
    {"loadfile", lua4LoadFile},
    {"loadstring", lua4LoadString},
    {"load", lua4Load},
    {"getmetatable", lua4GetMetatable},
    {"tag", lua4Tag},
    {"newtag", lua4NewTag},
    {"settag", lua4SetTag},
    {"settagmethod", lua4SetTagMethod},
    {"gettagmethod", lua4GetTagMethod},
    {"remove", lua4Remove},
    {"rename", lua4Rename},
    {"seek", lua4Seek},
    {"flush", lua4Flush},
    {"sin", mathUnary<sinDegrees>},
    {"cos", mathUnary<cosDegrees>},
    {"tan", mathUnary<tanDegrees>},
    {"asin", mathUnary<asinDegrees>},
    {"acos", mathUnary<acosDegrees>},
    {"atan", mathUnary<atanDegrees>},
    {"atan2", mathAtan2},
    {nullptr, nullptr},
};

struct Alias {
    const char* name;
    const char* library;
    const char* field;
};

constexpr Alias kAliases[] = {
    {"strlen", "string", "len"},     {"strsub", "string", "sub"},     {"strlower", "string", "lower"},
    {"strupper", "string", "upper"}, {"strchar", "string", "char"},   {"strbyte", "string", "byte"},
    {"strfind", "string", "find"},   {"format", "string", "format"},
    {"gsub", "string", "gsub"},      {"abs", "math", "abs"},          {"ceil", "math", "ceil"},
    {"floor", "math", "floor"},      {"mod", "math", "fmod"},         {"sqrt", "math", "sqrt"},
    {"min", "math", "min"},          {"max", "math", "max"},          {"log", "math", "log"},
    {"log10", "math", "log10"},      {"exp", "math", "exp"},          {"deg", "math", "deg"},
    {"rad", "math", "rad"},          {"frexp", "math", "frexp"},      {"ldexp", "math", "ldexp"},
    {"PI", "math", "pi"},            {"tmpname", "os", "tmpname"},    {"getenv", "os", "getenv"},
    {"date", "os", "date"},          {"clock", "os", "clock"},        {"exit", "os", "exit"},
    {"execute", "os", "execute"},
};

using Upvalue = std::pair<const char*, const char*>;  // library (nullptr: global), field

void setClosure(lua_State* L, const char* name, lua_CFunction f, std::initializer_list<Upvalue> upvalues)
{
    for (const Upvalue& up : upvalues)
        pushLibraryField(L, up.first, up.second);
    lua_pushcclosure(L, f, static_cast<int>(upvalues.size()));
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

void openLua51Libraries(lua_State* L)
{
    const luaL_Reg libraries[] = {
        {"", luaopen_base},           {LUA_TABLIBNAME, luaopen_table}, {LUA_IOLIBNAME, luaopen_io},
        {LUA_OSLIBNAME, luaopen_os},  {LUA_STRLIBNAME, luaopen_string}, {LUA_MATHLIBNAME, luaopen_math},
    };
    for (const luaL_Reg& lib : libraries) {
        lua_pushcfunction(L, lib.func);
        lua_pushstring(L, lib.name);
        lua_call(L, 1, 0);
    }
}

}  // namespace

void GLua4_OpenLibs(lua_State* L)
{
    openLua51Libraries(L);
    GLuaGuard_Libraries(L);
    createTagTables(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    luaL_register(L, nullptr, kGlobals);
    lua_pop(L, 1);
    for (const Alias& a : kAliases) {
        pushLibraryField(L, a.library, a.field);
        lua_setfield(L, LUA_GLOBALSINDEX, a.name);
    }
    setClosure(L, "__lua4_iter", lua4Iter, {{nullptr, "next"}});
    setClosure(L, "sort", lua4Sort, {{"table", "sort"}});
    setClosure(L, "collectgarbage", lua4CollectGarbage, {{nullptr, "collectgarbage"}});
    setClosure(L, "strrep", lua4StrRep, {{"string", "rep"}});
    lua_getfield(L, LUA_GLOBALSINDEX, "string");
    lua_getfield(L, LUA_GLOBALSINDEX, "strrep");
    lua_setfield(L, -2, "rep");
    lua_pop(L, 1);
    const std::initializer_list<Upvalue> input = {{"io", "open"}, {"io", "input"}, {"io", "type"}, {"io", "stdin"}};
    const std::initializer_list<Upvalue> output = {{"io", "open"}, {"io", "output"}, {"io", "type"}, {"io", "stdout"}};
    setClosure(L, "readfrom", lua4ReadFrom, input);
    setClosure(L, "writeto", lua4WriteTo, output);
    setClosure(L, "appendto", lua4AppendTo, output);
    // One handler closure for every protected call: pushing a C function
    // makes a new closure each time.
    lua_pushcfunction(L, errorHandler);
    handlerRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

int GLua4_Load(lua_State* L, const char* buffer, std::size_t size, const char* chunkName)
{
    const int status = loadChunk(L, buffer ? buffer : "", buffer ? size : 0, chunkName ? chunkName : "?");
    if (status != 0) {
        reportError(L, -1);
        lua_pop(L, 1);
    }
    return status;
}

void GLua4_PushHandler(lua_State* L)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, handlerRef);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, errorHandler);
    }
}

namespace {

// lua_pcall under the state's memory limit. A script that ran out leaves
// its garbage behind: it is collected at once, so that what runs next
// starts with its memory.
int limitedCall(lua_State* L, int nargs, int nresults, int handler)
{
    int status = 0;
    {
        const GWatchdog::Call watched;
        GLuaLimitScope scope(L);
        status = lua_pcall(L, nargs, nresults, handler);
    }
    if (status == LUA_ERRMEM)
        lua_gc(L, LUA_GCCOLLECT, 0);
    return status;
}

}  // namespace

int GLua4_PCallAt(lua_State* L, int nargs, int nresults, int handler)
{
    const int status = limitedCall(L, nargs, nresults, handler);
    // The handler did not run for these: report them now, without frames.
    if (status == LUA_ERRMEM || status == LUA_ERRERR)
        reportError(L, -1);
    if (status != 0)
        lua_pop(L, 1);
    return status;
}

int GLua4_PCall(lua_State* L, int nargs, int nresults)
{
    const int func = lua_gettop(L) - nargs;
    if (nargs < 0 || func < 1) {
        lua_pushliteral(L, "GLua4_PCall: no function to call");
        reportError(L, -1);
        lua_pop(L, 1);
        return LUA_ERRRUN;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, handlerRef);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, errorHandler);
    }
    lua_insert(L, func);
    const int status = limitedCall(L, nargs, nresults, func);
    // The handler did not run for these: report them now, without frames.
    if (status == LUA_ERRMEM || status == LUA_ERRERR)
        reportError(L, -1);
    if (status != 0)
        lua_pop(L, 1);
    lua_remove(L, func);
    return status;
}

int GLua4_DoBuffer(lua_State* L, const char* buffer, std::size_t size, const char* chunkName)
{
    const int status = GLua4_Load(L, buffer, size, chunkName);
    return status != 0 ? status : GLua4_PCall(L, 0, LUA_MULTRET);
}
