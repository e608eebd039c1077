// The one Lua state of the process and the host operations with which the
// engine, the shell and the editor run statements and files and read or
// write script values. Values are addressed by dotted paths: names joined by
// ".", a part that starts with a digit being a numeric index ("a.b.3.c").
#pragma once

#include "GSys/Core/GMem.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "GSys/Core/GNumber.h"

struct lua_State;

// One engine function offered to scripts, with its line in the script
// reference: how it is called and what it does.
struct GLuaFunc {
    const char* name;
    int (*function)(lua_State*);
    const char* call;     // arguments and results: "(x, y) -> value"
    const char* meaning;  // one sentence
};

// A module's registration routine.
using GLuaRegistrar = void (*)(lua_State*);

// Makes every function of the table a global under its name, in table order.
void GLua_Register(lua_State* L, std::span<const GLuaFunc> table);
// Every entry registered into the open state, in registration order; the
// script reference is made from it.
std::span<const GLuaFunc* const> GLua_Registered();

// Argument readers of the binding convention: a checked number truncated
// toward zero, and a truth pushed as 1 or 0.
int GLua_CheckInt(lua_State* L, int arg);
inline int GLua_ToInt(double value)
{
    return GSys_ToInt(value);
}
void GLua_PushBool(lua_State* L, bool value);

// The state; null before GLua_Open and after GLua_Close.
lua_State* GLua_State();
void GLua_Open();
void GLua_Close();

// Where LuaDoFile finds a script that is not on disk (the data packs); set
// by the engine once its files exist. None when there is no such script.
using GLuaScriptReader = std::function<std::optional<GString>(const char* fileName)>;
void GLua_SetPackedReader(GLuaScriptReader reader);

// Sees every statement LuaDoString runs, before it runs (tests record what
// the editor composes); none while unset.
void GLua_SetStatementHook(std::function<void(const std::string&)> hook);

// Status results are the interpreter's: 0 when the code ran without error.
int LuaDoString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// As LuaDoString, for a statement that returns ("return Game:SaveLevel()"):
// `answer` is none when it returned nothing, otherwise whether its first
// value is true.
int LuaDoStringAnswer(std::optional<bool>& answer, const std::string& statement);
// Runs a script file; 0 also when no such file exists (nothing runs, nothing is reported).
// Disk first, then the data packs.
int LuaDoFile(const char* fileName);
// Disk only.
int LuaDoDiskFile(const char* fileName);
int LuaSetNumber(const char* name, double value);
int LuaSetString(const char* name, std::string_view text);
// Sets the global to nil directly (raw, no statement: the statement hook does
// not see it); a caller's scratch global goes again after its answer was read.
void LuaClearGlobal(const char* name);
// 0 when the value is not a number (nor a numeric string).
double LuaGetNumber(const char* path);
// None when the value is neither a string nor a number.
std::optional<std::string> LuaGetString(const char* path);
// "nil", "number", "string", "table", "userdata" or "function".
const char* LuaGetType(const char* path);
// Whether the path or expression is true, Lua 4 style (only nil is false).
bool LuaIsTrue(const char* pathOrExpression);
// Pushes the value at the path and answers the stack top to restore afterwards.
int LuaPushPath(const char* path);
int LuaNewObject(const char* name, const char* arguments);
int LuaDeleteObject(const char* objectExpression);
// Calls object:method() (the object a dotted path) through the stack,
// without composing a statement.
int LuaCallMethod(const char* object, const char* method);

// One such call, prepared once and made every frame (the game loop's
// Game:Update): its names are interned once.
class GLuaMethodCall {
public:
    GLuaMethodCall(const char* object, const char* method);
    ~GLuaMethodCall();
    GLuaMethodCall(const GLuaMethodCall&) = delete;
    GLuaMethodCall& operator=(const GLuaMethodCall&) = delete;
    int Call();

private:
    void Prepare();

    std::string object_, method_;
    unsigned generation_ = 0;  // the state the names were interned in
    int objectRef_ = 0, methodRef_ = 0;
};

// The text as a Lua string literal, so that any text arrives unchanged in a
// composed statement.
// `quote` is the delimiter, '"' or '\''.
std::string LuaQuote(std::string_view text, char quote = '"');
// "a.b.3.c" as the expression "a.b[3].c".
std::string LuaPathToExpression(std::string_view path);

// Paths as the editor browses them: one key per step, so that a key holding
// a "." or starting with a digit still names its field.
struct GLuaKey {
    GString text;        // the name, or the number as Lua writes it
    bool number = false;
    double index = 0;    // the number, when `number`
};
using GLuaKeys = GVector<GLuaKey>;

// A value as the editor shows it: its Lua type name ("nil", "number",
// "string", "table", "function", "userdata", "boolean", "thread"), a
// string's bytes, a number.
struct GLuaValue {
    const char* type = "nil";
    GString text;
    double number = 0;
};

// One field of a walked table. `reachable` is false for keys that are
// neither strings nor numbers (their text is only a label); `className` is
// the value's `_class` when the value is a table whose `_class` is a string
// or a number.
struct GLuaField {
    GLuaKey key;
    bool reachable = true;
    GLuaValue value;
    std::optional<GString> className;
};

// "a.b.3.c" as keys, a part that starts with a digit being a number, as
// LuaPushPath reads it; an empty path has no keys.
GLuaKeys LuaSplitPath(std::string_view path);
// The keys joined by "." (the path the editor shows).
std::string LuaJoinPath(const GLuaKeys& keys);
// The keys as an expression a statement can read or assign: names as names,
// numbers in brackets, any other text quoted in brackets ("a.b[3][\"x y\"]").
// The first key names a global; one that is no name reads globals()[...].
std::string LuaKeysExpression(const GLuaKeys& keys);
// Whether the text can stand as a Lua name: letters, digits and "_", not
// starting with a digit, not a reserved word.
bool LuaIsName(std::string_view text);

// The value at the keys, the global table itself for no keys; "nil" when a
// step cannot be indexed or an index metamethod fails.
GLuaValue LuaGetValue(const GLuaKeys& keys);
// The fields of the table at the keys (the global table for none), in the
// order `next` gives them; none when the value there is not a table. Reads
// one level only, so a table that holds itself is walked once.
std::optional<GVector<GLuaField>> LuaWalkTable(const GLuaKeys& keys);
