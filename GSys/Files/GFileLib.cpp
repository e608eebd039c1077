#include "GSys/Files/GFileLib.h"

#include <cstdint>
#include <lua.hpp>
#include <optional>
#include <string>

#include "GSys/Core/GError.h"
#include "GSys/Core/GException.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GDiskOps.h"
#include "GSys/Files/GFile.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Files/GScriptFiles.h"
#include "GSys/Files/GZipPack.h"
#include "GSys/Files/GZipWriter.h"
#include "GSys/Lua/GLua.h"

namespace {

// The handle of the text entry being collected for the open zip writer.
constexpr double kZipTextHandle = 99999;

template <typename T>
T* FromHandle(lua_State* L, int arg)
{
    auto* object = reinterpret_cast<T*>(GSys_ToHandle(luaL_checknumber(L, arg)));
    return GScriptFiles::Instance().Live(object);
}

void PushHandle(lua_State* L, const void* object)
{
    lua_pushnumber(L, static_cast<double>(reinterpret_cast<std::uintptr_t>(object)));
}

int FindOpen(lua_State* L)
{
    PushHandle(L, GScriptFiles::Instance().FindFirst(luaL_checkstring(L, 1)));
    return 1;
}

int FindNext(lua_State* L)
{
    GFindHandle* find = FromHandle<GFindHandle>(L, 1);
    GLua_PushBool(L, find && GFileManager::Instance().FindNext(find));
    return 1;
}

int FindClose(lua_State* L)
{
    if (GFindHandle* find = FromHandle<GFindHandle>(L, 1))
        GScriptFiles::Instance().FindClose(find);
    return 0;
}

int FindGetName(lua_State* L)
{
    GFindHandle* find = FromHandle<GFindHandle>(L, 1);
    const std::string name = find ? GFileManager::Instance().FindGetName(find) : std::string();
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

int FindGetType(lua_State* L)
{
    GFindHandle* find = FromHandle<GFindHandle>(L, 1);
    lua_pushstring(L, find && GFileManager::Instance().FindIsDirectory(find) ? "dir" : "file");
    return 1;
}

int FixZip(lua_State* L)
{
    DisguiseZip(luaL_checkstring(L, 1));
    return 0;
}

int CreateDir(lua_State* L)
{
    GDiskOps::CreateDir(luaL_checkstring(L, 1));
    return 0;
}

int CopyFile(lua_State* L)
{
    GLua_PushBool(L, GDiskOps::CopyFile(luaL_checkstring(L, 1), luaL_checkstring(L, 2)));
    return 1;
}

int CopyDir(lua_State* L)
{
    GDiskOps::CopyDir(luaL_checkstring(L, 1), luaL_checkstring(L, 2));
    return 0;
}

int DelTree(lua_State* L)
{
    GDiskOps::DelTree(luaL_checkstring(L, 1));
    return 0;
}

int Log(lua_State* L)
{
    GSys_Log("%s", luaL_checkstring(L, 1));
    return 0;
}

int DoDirectory(lua_State* L)
{
    GScriptFiles::RunDirectory(luaL_checkstring(L, 1));
    return 0;
}

int DoFile(lua_State* L)
{
    LuaDoFile(luaL_checkstring(L, 1));
    return 0;
}

int OpenFile(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const char* mode = luaL_checkstring(L, 2);
    GZipWriter& zip = GZipWriter::Instance();
    if (mode[0] == 'w' && zip.IsOpen()) {
        zip.BeginText(name);
        lua_pushnumber(L, kZipTextHandle);
        return 1;
    }
    if (GScriptFile* file = GScriptFiles::Instance().Open(name, mode))
        PushHandle(L, file);
    else
        lua_pushnumber(L, mode[0] == 'r' ? 0 : -1);
    return 1;
}

bool IsZipText(lua_State* L)
{
    return lua_tonumber(L, 1) == kZipTextHandle && GZipWriter::Instance().Collecting();
}

// 1 when the operation succeeded, or nil and the failure's text.
int PushOutcome(lua_State* L, const std::optional<GString>& failure)
{
    if (!failure) {
        lua_pushnumber(L, 1);
        return 1;
    }
    lua_pushnil(L);
    lua_pushlstring(L, failure->data(), failure->size());
    return 2;
}

int CloseFile(lua_State* L)
{
    luaL_checknumber(L, 1);
    if (IsZipText(L))
        return PushOutcome(L, GZipWriter::Instance().EndText());
    return PushOutcome(L, GScriptFiles::Instance().Close(FromHandle<GScriptFile>(L, 1)));
}

int Read(lua_State* L)
{
    GScriptFile* file = FromHandle<GScriptFile>(L, 1);
    std::string line;
    if (!file || !GScriptFiles::ReadLine(*file, line))
        return 0;
    lua_pushlstring(L, line.data(), line.size());
    return 1;
}

int Write(lua_State* L)
{
    std::size_t length;
    const char* text = luaL_checklstring(L, 2, &length);
    if (IsZipText(L)) {
        GZipWriter::Instance().AppendText(text, length);
        return PushOutcome(L, std::nullopt);
    }
    GScriptFile* file = FromHandle<GScriptFile>(L, 1);
    return PushOutcome(L, file ? GScriptFiles::Write(*file, text, length)
                               : GString("cannot write: no file is open under that handle"));
}

int CompressPath(lua_State* L)
{
    BuildZipPack(luaL_checkstring(L, 1), luaL_checkstring(L, 2));
    return 0;
}

// Pushes the message and answers false when the pack cannot be registered;
// the caller raises it once no C++ object is left on its stack.
bool RegisterScriptPack(lua_State* L, const char* kind, const char* file, const char* prefix)
{
    try {
        GPack* pack = GameName_Lower(kind) == "zip" ? G_NEW(GZipPack) : G_NEW(GPack);
        GFileManager::Instance().RegisterPack(pack, file, prefix, true);
        return true;
    } catch (const Exception& e) {
        lua_pushstring(L, e.text());
        return false;
    }
}

int RegisterPack(lua_State* L)
{
    const char* kind = luaL_checkstring(L, 1);
    const char* file = luaL_checkstring(L, 2);
    const char* prefix = luaL_checkstring(L, 3);
    if (!RegisterScriptPack(L, kind, file, prefix))
        return lua_error(L);
    return 0;
}

int WriteToZip(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    if (*name)
        GZipWriter::Instance().Open(name);
    else
        GZipWriter::Instance().Close();
    return 0;
}

int ReadFromZip(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    if (*name)
        GFileManager::Instance().SetOverridePack(name);
    else
        GFileManager::Instance().ClearOverridePack();
    return 0;
}

const GLuaFunc kFileFunctions[] = {
    {"ff_open", FindOpen, "(pattern) -> search",
     "Starts a search for files matching the pattern (loose and packed); 0 when none matches."},
    {"ff_next", FindNext, "(search) -> 1 or 0", "Goes to the next match; 0 when there is none."},
    {"ff_close", FindClose, "(search)", "Ends the search."},
    {"ff_getname", FindGetName, "(search) -> name", "Name of the current match, without its folder."},
    {"ff_gettype", FindGetType, "(search) -> kind", "\"dir\" for a folder, \"file\" otherwise."},
    {"FixZip", FixZip, "(zip)", "Disguises a zip archive in place, as the game's zip packs are stored."},
    {"CreateDir", CreateDir, "(path)", "Makes one folder; an existing folder or a failure is no error."},
    {"CopyFile", CopyFile, "(source, target) -> 1 or 0", "Copies a file over the target; 1 on success."},
    {"CopyDir", CopyDir, "(source, target)", "Copies a folder's files and folders into the target folder."},
    {"DelTree", DelTree, "(folder)", "Deletes the folder with everything in it."},
    {"Log", Log, "(text)", "Appends the text to gsys.log as it is, without a line end."},
    {"dodirectory", DoDirectory, "(folder)", "Runs every script of the folder."},
    {"dofile", DoFile, "(path)", "Runs a script from the disk or, when not there, from the data packs."},
    {"openfile", OpenFile, "(path, mode) -> handle",
     "Opens a file, loose or packed, in a mode of C's fopen (\"w\" writes beside the old file, replaced once the new one is closed whole; \"a\" in place); 0 when it cannot be read, -1 not written."},
    {"closefile", CloseFile, "(handle) -> 1 or nil, error",
     "Closes a file opened by openfile; nil and the error text when what was written did not all reach the disk (a file written from its start then leaves the old one whole)."},
    {"read", Read, "(handle) -> line", "Reads the next line; nothing at the end of the file."},
    {"write", Write, "(handle, text) -> 1 or nil, error",
     "Writes the text to a file opened for writing; nil and the error text when it could not."},
    {"GFL_CompressPath", CompressPath, "(zip, folder)", "Packs a folder's tree into a zip archive."},
    {"GFL_RegisterPack", RegisterPack, "(kind, pack, prefix)",
     "Adds a data pack serving paths under the prefix; kind \"zip\" for a zip pack, else a plain pack."},
    {"GFL_WriteToZip", WriteToZip, "(zip)",
     "Starts writing into a new zip archive of that name (replacing it); an empty name closes it."},
    {"GFL_ReadFromZip", ReadFromZip, "(zip)",
     "Files are read from that zip archive before all others; an empty name stops it."},
};

}  // namespace

void GFL_Register(lua_State* L)
{
    GLua_Register(L, kFileFunctions);
}
