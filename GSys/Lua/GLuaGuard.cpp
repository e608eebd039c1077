#include "GSys/Lua/GLuaGuard.h"

#include "GSys/Core/GMem.h"
#include "GSys/Core/GNumber.h"

#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Lua is built as C: an error is a longjmp, so nothing here holds a C++
// object with a destructor while it calls the Lua library.

namespace {

// ------------------------------------------------------------------ memory

struct Budget {
    std::size_t limit;
    std::size_t used = 0;
    int depth = 0;  // protected calls of the host running (GLuaLimitScope)
};

// Lua's blocks are the library's, on the C heap as luaL_newstate keeps them
// (the tracker's guard words would double a state of small blocks). Only
// growth is refused, and only inside a protected call: Lua takes a failed
// shrink or free as a broken heap, and an error outside any protected call
// ends the program.
void* limitedAlloc(void* ud, void* block, std::size_t osize, std::size_t nsize)
{
    auto* budget = static_cast<Budget*>(ud);
    const std::size_t old = block ? osize : 0;
    if (nsize == 0) {
        std::free(block);
        budget->used -= old;
        return nullptr;
    }
    if (budget->depth > 0 && nsize > old && budget->used + (nsize - old) > budget->limit)
        return nullptr;
    void* moved = std::realloc(block, nsize);
    if (!moved)
        return nullptr;
    budget->used = budget->used - old + nsize;
    return moved;
}

int panic(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", message ? message : "?");
    return 0;
}

// ----------------------------------------------------------------- numbers

constexpr double kWhole = 9007199254740992.0;  // 2^53

long long optInteger(lua_State* L, int arg, long long fallback)
{
    return lua_isnoneornil(L, arg) ? fallback : GLuaGuard_ToInteger(luaL_checknumber(L, arg));
}

void pushAt(lua_State* L, int table, long long i)
{
    lua_pushnumber(L, static_cast<lua_Number>(i));
    lua_rawget(L, table);
}

// Pops a value into table[i].
void setAt(lua_State* L, int table, long long i)
{
    lua_pushnumber(L, static_cast<lua_Number>(i));
    lua_insert(L, -2);
    lua_rawset(L, table);
}

// A string position as Lua counts it: negative counts back from the end,
// and anything before the start is 0.
long long position(long long pos, std::size_t length)
{
    if (pos < 0)
        pos += static_cast<long long>(length) + 1;
    return std::max(pos, 0LL);
}

// The library's own functions that the checked ones end in. They are called
// directly, in the checked function's frame, so that their errors name the
// script's line and the function as the script called it.
lua_CFunction gFind, gMatch, gGmatch, gGsub, gFormat, gOpen;

// -------------------------------------------------------------------- base

// Lua 5.1 counts the results in an int: unpack({}, -2^31, 2^16) overflows,
// passes the stack check with a negative count and pushes off the stack.
int unpack(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const long long first = optInteger(L, 2, 1);
    const long long last = optInteger(L, 3, static_cast<long long>(lua_objlen(L, 1)));
    if (first > last)
        return 0;
    const long long count = last - first + 1;  // both ends within 2^53
    if (count >= INT_MAX || !lua_checkstack(L, static_cast<int>(count)))
        return luaL_error(L, "too many results to unpack");
    for (long long i = first; i <= last; ++i)
        pushAt(L, 1, i);
    return static_cast<int>(count);
}

// ------------------------------------------------------------------ string

// Lua 5.1 reads positions through a cast that wraps: string.sub(s, 1, 1e300)
// gave "" and string.char(2^32 + 65) gave "A".
int stringSub(lua_State* L)
{
    std::size_t length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    const long long start = std::max(position(GLuaGuard_ToInteger(luaL_checknumber(L, 2)), length), 1LL);
    const long long end = std::min(position(optInteger(L, 3, -1), length), static_cast<long long>(length));
    if (start <= end)
        lua_pushlstring(L, s + start - 1, static_cast<std::size_t>(end - start + 1));
    else
        lua_pushliteral(L, "");
    return 1;
}

int stringByte(lua_State* L)
{
    std::size_t length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    const long long from = position(optInteger(L, 2, 1), length);
    const long long first = std::max(from, 1LL);
    const long long last = std::min(position(optInteger(L, 3, from), length), static_cast<long long>(length));
    if (first > last)
        return 0;
    const long long count = last - first + 1;
    if (count >= INT_MAX || !lua_checkstack(L, static_cast<int>(count)))
        return luaL_error(L, "string slice too long");
    for (long long i = first; i <= last; ++i)
        lua_pushinteger(L, static_cast<unsigned char>(s[i - 1]));
    return static_cast<int>(count);
}

int stringChar(lua_State* L)
{
    const int count = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= count; ++i) {
        const double code = std::trunc(luaL_checknumber(L, i));
        luaL_argcheck(L, code >= 0 && code <= 255, i, "invalid value");
        luaL_addchar(&b, static_cast<char>(static_cast<unsigned char>(code)));
    }
    luaL_pushresult(&b);
    return 1;
}

bool isQuantifier(char c)
{
    return c == '*' || c == '+' || c == '-' || c == '?';
}

// The index after the set "[...]" starting at `i`; its first character
// belongs to it even when it is "]", as the matcher reads it.
std::size_t setEnd(const char* p, std::size_t length, std::size_t i)
{
    ++i;
    if (i < length && p[i] == '^')
        ++i;
    do {
        if (i >= length)
            return length;
        if (p[i++] == '%' && i < length)
            ++i;
    } while (i < length && p[i] != ']');
    return std::min(i + 1, length);
}

// How deep Lua 5.1's matcher may call itself on the pattern: once per
// capture bracket and per quantified item, the only places it recurses. It
// has no limit of its own, so string.rep("a?", 200000) ran off the C stack.
std::size_t matchDepth(const char* p, std::size_t length)
{
    std::size_t depth = 0;
    std::size_t i = 0;
    while (i < length) {
        const char c = p[i];
        if (c == '(' || c == ')') {
            ++depth;
            ++i;
            continue;
        }
        if (c == '%' && i + 1 < length) {
            const char kind = p[i + 1];
            i += kind == 'b' ? 4 : 2;  // %bxy takes no quantifier; %f's set follows as an item
            if (kind == 'b' || kind == 'f')
                continue;
        } else if (c == '[') {
            i = setEnd(p, length, i);
        } else {
            ++i;
        }
        if (i < length && isQuantifier(p[i])) {
            ++depth;
            ++i;
        }
    }
    return depth;
}

// The depth later Lua versions allow (their "matchdepth"): a few hundred
// frames of the matcher, far below the C stack, far above real patterns.
constexpr std::size_t kMaxMatchDepth = 200;

void checkPattern(lua_State* L, int arg)
{
    if (lua_type(L, arg) != LUA_TSTRING)
        return;  // the library function names the wrong argument
    std::size_t length = 0;
    const char* p = lua_tolstring(L, arg, &length);
    if (matchDepth(p, length) > kMaxMatchDepth)
        luaL_error(L, "pattern too complex");
}

int stringFind(lua_State* L)
{
    if (!lua_toboolean(L, 4))
        checkPattern(L, 2);
    return gFind(L);
}

int stringMatch(lua_State* L)
{
    checkPattern(L, 2);
    return gMatch(L);
}

int stringGmatch(lua_State* L)
{
    checkPattern(L, 2);
    return gGmatch(L);
}

// gsub reads its largest number of replacements as an int: a count past the
// int range means no limit, not the wrapped-around number.
int stringGsub(lua_State* L)
{
    checkPattern(L, 2);
    if (lua_isnumber(L, 4)) {
        lua_pushinteger(L, GSys_ToInt(lua_tonumber(L, 4)));
        lua_replace(L, 4);
    }
    return gGsub(L);
}

// string.format converts a number for %d, %c and the like with a C cast,
// which has no result for NaN, infinities and numbers past the integer
// range. Walks the format as the library does (flags, two digits of width,
// two of precision) and refuses such an argument.
int stringFormat(lua_State* L)
{
    std::size_t length = 0;
    const char* f = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &length) : nullptr;
    const int top = lua_gettop(L);
    int arg = 1;
    for (std::size_t i = 0; i < length; ++i) {
        if (f[i] != '%')
            continue;
        if (++i >= length)
            break;
        if (f[i] == '%')
            continue;
        ++arg;
        while (i < length && f[i] != '\0' && std::strchr("-+ #0", f[i]))
            ++i;
        while (i < length && f[i] >= '0' && f[i] <= '9')
            ++i;
        if (i < length && f[i] == '.')
            ++i;
        while (i < length && f[i] >= '0' && f[i] <= '9')
            ++i;
        if (i >= length)
            break;
        const char conversion = f[i];
        if (conversion == '\0' || !std::strchr("diouxXc", conversion) || arg > top || !lua_isnumber(L, arg))
            continue;
        const double whole = std::trunc(lua_tonumber(L, arg));
        const double limit = conversion == 'c' ? 2147483648.0 : 9223372036854775808.0;
        luaL_argcheck(L, whole >= -limit && whole < limit, arg, "number has no integer representation");
    }
    return gFormat(L);
}

// --------------------------------------------------------------------- io

// io.open hands its mode to fopen unread, and the C library reads more than
// "rwa+b" there (",ccs=" loads a character set converter).
int ioOpen(lua_State* L)
{
    if (lua_type(L, 2) == LUA_TSTRING) {
        std::size_t length = 0;
        const char* mode = lua_tolstring(L, 2, &length);
        std::size_t i = 0;
        if (i < length && (mode[i] == 'r' || mode[i] == 'w' || mode[i] == 'a')) {
            ++i;
            if (i < length && mode[i] == '+')
                ++i;
            while (i < length && mode[i] == 'b')
                ++i;
        }
        luaL_argcheck(L, i > 0 && i == length, 2, "invalid mode");
    }
    return gOpen(L);
}

// ------------------------------------------------------------------- table

int tableInsert(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    long long end = static_cast<long long>(lua_objlen(L, 1)) + 1;  // the first free place
    long long pos = end;
    switch (lua_gettop(L)) {
    case 2:
        break;
    case 3:
        pos = GLuaGuard_ToInteger(luaL_checknumber(L, 2));
        end = std::max(end, pos);
        luaL_argcheck(L, static_cast<double>(end - pos) <= kLuaMaxShift, 2, "position out of bounds");
        for (long long i = end; i > pos; --i) {
            pushAt(L, 1, i - 1);
            setAt(L, 1, i);
        }
        break;
    default:
        return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    setAt(L, 1, pos);
    return 0;
}

int tableRemove(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const long long end = static_cast<long long>(lua_objlen(L, 1));
    long long pos = optInteger(L, 2, end);
    if (pos < 1 || pos > end)
        return 0;
    luaL_argcheck(L, static_cast<double>(end - pos) <= kLuaMaxShift, 2, "position out of bounds");
    lua_settop(L, 1);
    pushAt(L, 1, pos);
    for (; pos < end; ++pos) {
        pushAt(L, 1, pos + 1);
        setAt(L, 1, pos);
    }
    lua_pushnil(L);
    setAt(L, 1, end);
    return 1;
}

// -------------------------------------------------------------------- math

// Draws as Lua 5.1 does (rand(), so math.randomseed still seeds it), with
// the interval's ends in doubles: math.random(-2^31, 2^31 - 1) overflowed
// the library's int arithmetic.
int mathRandom(lua_State* L)
{
    const lua_Number r = static_cast<lua_Number>(std::rand() % RAND_MAX) / static_cast<lua_Number>(RAND_MAX);
    switch (lua_gettop(L)) {
    case 0:
        lua_pushnumber(L, r);
        break;
    case 1: {
        const long long upper = GLuaGuard_ToInteger(luaL_checknumber(L, 1));
        luaL_argcheck(L, upper >= 1, 1, "interval is empty");
        lua_pushnumber(L, std::floor(r * static_cast<lua_Number>(upper)) + 1);
        break;
    }
    case 2: {
        const long long lower = GLuaGuard_ToInteger(luaL_checknumber(L, 1));
        const long long upper = GLuaGuard_ToInteger(luaL_checknumber(L, 2));
        luaL_argcheck(L, lower <= upper, 2, "interval is empty");
        lua_pushnumber(L, std::floor(r * static_cast<lua_Number>(upper - lower + 1)) + static_cast<lua_Number>(lower));
        break;
    }
    default:
        return luaL_error(L, "wrong number of arguments");
    }
    return 1;
}

// The exponent saturates instead of wrapping: ldexp(1, 2^40) is infinity.
int mathLdexp(lua_State* L)
{
    lua_pushnumber(L, std::ldexp(luaL_checknumber(L, 1), GSys_ToInt(luaL_checknumber(L, 2))));
    return 1;
}

// ---------------------------------------------------------------------- os

// The engine's sound and film threads read the locale while scripts run,
// and setlocale is not safe beside them; the numbers the engine writes into
// statements need the "C" locale too. So a script may ask for the locale,
// and a change answers nil, as a locale the system lacks does.
int osSetLocale(lua_State* L)
{
    static const int kCategories[] = {LC_ALL, LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME};
    static const char* const kNames[] = {"all", "collate", "ctype", "monetary", "numeric", "time", nullptr};
    const char* wanted = luaL_optstring(L, 1, nullptr);
    const char* current = std::setlocale(kCategories[luaL_checkoption(L, 2, "all", kNames)], nullptr);
    if (current && (!wanted || std::strcmp(wanted, current) == 0))
        lua_pushstring(L, current);
    else
        lua_pushnil(L);
    return 1;
}

// ---------------------------------------------------------- registration

struct Guard {
    const char* library;  // nullptr: a global
    const char* name;
    lua_CFunction function;
    lua_CFunction* original;  // where the library's own function is kept, if the guard ends in it
};

const Guard kGuards[] = {
    {nullptr, "unpack", unpack, nullptr},
    {LUA_STRLIBNAME, "sub", stringSub, nullptr},
    {LUA_STRLIBNAME, "byte", stringByte, nullptr},
    {LUA_STRLIBNAME, "char", stringChar, nullptr},
    {LUA_STRLIBNAME, "find", stringFind, &gFind},
    {LUA_STRLIBNAME, "match", stringMatch, &gMatch},
    {LUA_STRLIBNAME, "gmatch", stringGmatch, &gGmatch},
    {LUA_STRLIBNAME, "gfind", stringGmatch, &gGmatch},
    {LUA_STRLIBNAME, "gsub", stringGsub, &gGsub},
    {LUA_STRLIBNAME, "format", stringFormat, &gFormat},
    {LUA_TABLIBNAME, "insert", tableInsert, nullptr},
    {LUA_TABLIBNAME, "remove", tableRemove, nullptr},
    {LUA_MATHLIBNAME, "random", mathRandom, nullptr},
    {LUA_MATHLIBNAME, "ldexp", mathLdexp, nullptr},
    {LUA_OSLIBNAME, "setlocale", osSetLocale, nullptr},
    {LUA_IOLIBNAME, "open", ioOpen, &gOpen},
};

}  // namespace

long long GLuaGuard_ToInteger(double n)
{
    if (std::isnan(n))
        return 0;
    return static_cast<long long>(std::trunc(std::clamp(n, -kWhole, kWhole)));
}

lua_State* GLuaGuard_NewState(std::size_t limit)
{
    Budget* budget = G_NEW(Budget, limit);
    if (!budget)
        return nullptr;
    lua_State* L = lua_newstate(limitedAlloc, budget);
    if (!L) {
        GMem_Delete(budget);
        return nullptr;
    }
    lua_atpanic(L, panic);
    return L;
}

void GLuaGuard_CloseState(lua_State* L)
{
    if (!L)
        return;
    void* budget = nullptr;
    lua_getallocf(L, &budget);
    lua_close(L);
    GMem_Delete(static_cast<Budget*>(budget));
}

GLuaLimitScope::GLuaLimitScope(lua_State* L) : depth_(nullptr)
{
    void* budget = nullptr;
    if (L && lua_getallocf(L, &budget) == limitedAlloc) {
        depth_ = &static_cast<Budget*>(budget)->depth;
        ++*depth_;
    }
}

GLuaLimitScope::~GLuaLimitScope()
{
    if (depth_)
        --*depth_;
}

void GLuaGuard_Libraries(lua_State* L)
{
    for (const Guard& guard : kGuards) {
        if (guard.library)
            lua_getfield(L, LUA_GLOBALSINDEX, guard.library);
        else
            lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_getfield(L, -1, guard.name);
        if (lua_iscfunction(L, -1)) {
            if (guard.original)
                *guard.original = lua_tocfunction(L, -1);
            // The library's function may keep its state in its environment
            // (io's default files, the way its files close): the guard
            // that ends in it needs the same one.
            lua_pushcfunction(L, guard.function);
            lua_getfenv(L, -2);
            lua_setfenv(L, -2);
            lua_setfield(L, -3, guard.name);
        }
        lua_pop(L, 2);
    }
}
