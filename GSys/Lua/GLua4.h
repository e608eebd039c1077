// The Lua 4 dialect on the Lua 5.1 interpreter: the game's scripts were
// written for Lua 4, so every chunk is translated when it is loaded and the
// state carries the Lua 4 library names and the Lua 4 error path.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct lua_State;

// Rewrites the two Lua 4 constructs that Lua 5.1 does not parse, keeping every
// line where it was (error messages keep their line numbers):
//  - an upvalue "%name" where an expression starts reads as "name"; a "%"
//    after an operand stays the modulo operator;
//  - "for k, v in t do" iterates a table through a helper that passes real
//    iterators through unchanged.
// Strings, long strings and comments are left untouched.
std::string GLua4_Translate(std::string_view source);

// Opens the base, table, input/output, os, string and math libraries,
// guarded (GLuaGuard.h), and gives them their Lua 4 names (getn, tinsert,
// strfind, gsub, degree sin, mod, readfrom, ...), the tag-method functions
// over metatables, and the default
// _ERRORMESSAGE, which builds "error: <message>" with a stack traceback and
// passes it to _ALERT. The default _ALERT writes to standard error until the
// engine replaces it.
void GLua4_OpenLibs(lua_State* L);

// Translates and loads a chunk. On a syntax error the message goes through
// _ERRORMESSAGE, nothing is left on the stack, and the status is returned.
int GLua4_Load(lua_State* L, const char* buffer, std::size_t size, const char* chunkName);

// lua_pcall whose errors go through _ERRORMESSAGE while the failing stack is
// still there (so the traceback shows it), under the state's memory limit.
// Returns the lua_pcall status; on an error nothing is left of the call on
// the stack.
int GLua4_PCall(lua_State* L, int nargs, int nresults);
// The same with the message handler placed by the caller (GLua4_PushHandler)
// at the stack index `handler`, below the function; the handler stays.
void GLua4_PushHandler(lua_State* L);
int GLua4_PCallAt(lua_State* L, int nargs, int nresults, int handler);

// Load and run a chunk with LUA_MULTRET; the chunk's results stay on the
// stack when the status is 0.
int GLua4_DoBuffer(lua_State* L, const char* buffer, std::size_t size, const char* chunkName);
