/*
 * Gives scripts file access: directory searches, copying and deleting on disk, running script
 * files and directories, line-based reading and writing, pack registration and writing a zip
 * archive. Handles given to scripts are object addresses kept in the gFiles and gSearches sets, so
 * a stale or unknown number is ignored rather than used. While GFL_WriteToZip has an archive open,
 * openfile with a "w" mode collects text for one entry instead of opening a disk file, and
 * closefile adds that entry to the archive. Calls that change files on disk invalidate the path
 * resolver.
 */
#include "GSys/GFile/GFL2Lua.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <lua.hpp>
#include <minizip/zip.h>
#include <set>
#include <string>

#include "GSys/GError.h"
#include "GSys/GException.h"
#include "GSys/GFile/GFile.h"
#include "GSys/GFile/GFileManager.h"
#include "GSys/GFile/GZipPack.h"
#include "GSys/GLua.h"
#include "GSys/GMem.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

// The handle of the text entry being collected for the open zip writer.
constexpr double kZipTextHandle = 99999;

// A file opened by a script; each handle knows whether it came from a pack.
struct ScriptFile {
    // Exactly one of stream and packed is set: stream for a file opened on disk, packed for one
    // read from a pack.
    std::FILE* stream = nullptr;
    GFile* packed = nullptr;
};

// The zip being written by scripts: written beside its target and renamed
// over it when closed, so a failure never leaves a half-written pack.
struct ZipWriter {
    // Null when no archive is open; it stays null when creation fails, and then "w" opens go to
    // disk.
    zipFile zip = nullptr;
    std::string target;
    std::string temporary;
    // True from a "w" openfile until its closefile; entryName and text hold that entry's name and
    // collected lines.
    bool collecting = false;
    std::string entryName;
    std::string text;
};

// Handles currently given out; FromHandle accepts only members, and closing erases a handle before
// freeing it.
std::set<ScriptFile*> gFiles;
std::set<GFindHandle*> gSearches;
ZipWriter gZip;

// Script handles are numbers holding addresses; only live ones are accepted.
template <typename T>
T* FromHandle(lua_State* L, int arg, const std::set<T*>& live)
{
    // A number never handed out, or already closed, is not in the set and gives null; 0, pushed by
    // a failed ff_open, is never a member.
    auto* object = reinterpret_cast<T*>(static_cast<std::uintptr_t>(luaL_checknumber(L, arg)));
    return live.count(object) ? object : nullptr;
}

void PushHandle(lua_State* L, const void* object)
{
    lua_pushnumber(L, static_cast<double>(reinterpret_cast<std::uintptr_t>(object)));
}

// Run after files appear, change or vanish, so the path resolver is invalidated.
void Changed()
{
    PathResolver::instance().invalidate();
}

void CloseZipWriter()
{
    if (!gZip.zip)
        return;
    // The archive is renamed over its target only when zipClose succeeds; otherwise, or when the
    // rename fails, the partial file is removed.
    const bool written = zipClose(gZip.zip, nullptr) == ZIP_OK;
    std::error_code ec;
    if (written)
        fs::rename(gZip.temporary, gZip.target, ec);
    if (!written || ec) {
        GSys_Error("GFL_WriteToZip: %s was not written", gZip.target.c_str());
        fs::remove(gZip.temporary, ec);
    }
    // Resetting drops an entry still being collected without adding it, and leaves zip null so a
    // second call returns at once.
    gZip = ZipWriter{};
    Changed();
}

void OpenZipWriter(const char* name)
{
    // APPEND_STATUS_CREATE starts a new archive, so an old ".part" file is replaced.
    gZip.target = PathResolver::instance().forWrite(name).string();
    gZip.temporary = gZip.target + ".part";
    gZip.zip = zipOpen(gZip.temporary.c_str(), APPEND_STATUS_CREATE);
    if (!gZip.zip)
        GSys_Error("GFL_WriteToZip: cannot create %s", name);
}

void AddZipEntry(const std::string& name, const std::string& text)
{
    // A zeroed fileinfo gives the entry a zero date and no attributes.
    zip_fileinfo info{};
    const bool added =
        zipOpenNewFileInZip(gZip.zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) == ZIP_OK &&
        zipWriteInFileInZip(gZip.zip, text.data(), static_cast<unsigned>(text.size())) == ZIP_OK;
    // The entry is closed even when opening or writing it failed, and any failure gives one error.
    if (zipCloseFileInZip(gZip.zip) != ZIP_OK || !added)
        GSys_Error("GFL_WriteToZip: cannot add %s", name.c_str());
}

int FindOpen(lua_State* L)
{
    // A failed search pushes 0 and is not kept, so later calls with that handle answer false, ""
    // or "file".
    GFindHandle* find = GFileManager::Instance().FindFirst(luaL_checkstring(L, 1));
    if (find)
        gSearches.insert(find);
    PushHandle(L, find);
    return 1;
}

int FindNext(lua_State* L)
{
    GFindHandle* find = FromHandle(L, 1, gSearches);
    GLua_PushBool(L, find && GFileManager::Instance().FindNext(find));
    return 1;
}

int FindClose(lua_State* L)
{
    if (GFindHandle* find = FromHandle(L, 1, gSearches)) {
        // Erased from the set before the manager closes it, so the number is dead from here on.
        gSearches.erase(find);
        GFileManager::Instance().FindClose(find);
    }
    return 0;
}

int FindGetName(lua_State* L)
{
    GFindHandle* find = FromHandle(L, 1, gSearches);
    const std::string name = find ? GFileManager::Instance().FindGetName(find) : std::string();
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

int FindGetType(lua_State* L)
{
    GFindHandle* find = FromHandle(L, 1, gSearches);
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
    std::error_code ec;
    // Only the last path element is made; failures are ignored and nothing is returned to the
    // script.
    fs::create_directory(PathResolver::instance().forWrite(luaL_checkstring(L, 1)), ec);
    Changed();
    return 0;
}

bool CopyOneFile(const fs::path& source, const fs::path& target)
{
    std::error_code ec;
    // A read-only source copies as writable, so the copy can be replaced later.
    fs::permissions(source, fs::perms::owner_write, fs::perm_options::add, ec);
    // An existing target is overwritten; the result is false on any copy error, and the resolver
    // is invalidated even then.
    const bool copied = fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    Changed();
    return copied && !ec;
}

int CopyFile(lua_State* L)
{
    // find answers nothing for a missing source, so the copy is skipped and false returned.
    const auto source = PathResolver::instance().find(luaL_checkstring(L, 1));
    const fs::path target = PathResolver::instance().forWrite(luaL_checkstring(L, 2));
    GLua_PushBool(L, source && CopyOneFile(*source, target));
    return 1;
}

int CopyDir(lua_State* L)
{
    const auto source = PathResolver::instance().find(luaL_checkstring(L, 1));
    const fs::path target = PathResolver::instance().forWrite(luaL_checkstring(L, 2));
    std::error_code ec;
    // The target is made before the source is checked, so a missing source still leaves an empty
    // target.
    fs::create_directory(target, ec);
    if (!source)
        return 0;
    // Only top-level non-directory entries are copied; subdirectories are skipped, the first
    // iteration error ends the loop, and nothing is returned to the script.
    for (fs::directory_iterator it(*source, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_directory())
            CopyOneFile(it->path(), target / it->path().filename());
    Changed();
    return 0;
}

// Deletes the directory, or failing that its files (not its subdirectories)
// and tries again: a directory holding subdirectories stays.
int DelTree(lua_State* L)
{
    const auto directory = PathResolver::instance().find(luaL_checkstring(L, 1));
    std::error_code ec;
    // A missing directory, or one removed at the first try because it was empty or a plain file,
    // ends here.
    if (!directory || fs::remove(*directory, ec))
        return Changed(), 0;
    for (fs::directory_iterator it(*directory, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory())
            continue;
        std::error_code ignored;
        // Write permission is added first so read-only files can be removed; failures are ignored
        // file by file.
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        fs::remove(it->path(), ignored);
    }
    fs::remove(*directory, ec);
    Changed();
    return 0;
}

int Log(lua_State* L)
{
    // "%s" keeps percent signs in a script's text from being read as format directives.
    GSys_Log("%s", luaL_checkstring(L, 1));
    return 0;
}

void RunPackedDirectory(const GPack& logic, std::string directory)
{
    // Entry names of the logic pack are relative to "logic/".
    directory = GPack_Lower(GFileManager::NormalizedCopy(directory.size() > 6 ? directory.substr(6) : ""));
    std::vector<std::string> names;
    for (const GPackEntry& entry : logic.Entries())
        if (entry.name.find(directory) != std::string::npos)
            names.push_back("Logic/" + entry.name);
    for (const std::string& name : names)
        LuaDoFile(name.c_str());
}

void RunDiskDirectory(const std::string& directory)
{
    // Each file the walk reports is run by its full disk path; the relative name is unused.
    GPack_WalkDirectory(directory, [](const std::string&, const std::string& full) { LuaDoDiskFile(full.c_str()); });
}

int DoDirectory(lua_State* L)
{
    std::string directory = luaL_checkstring(L, 1);
    // A trailing slash is ensured, so "ai" and "ai/" run the same scripts.
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    // Once logic.kre is registered, scripts run only from that pack and the disk directory is not
    // searched.
    if (const GPack* logic = GFileManager::Instance().FindPackByFileName("logic.kre"))
        RunPackedDirectory(*logic, directory);
    else
        RunDiskDirectory(directory);
    return 0;
}

int DoFile(lua_State* L)
{
    LuaDoFile(luaL_checkstring(L, 1));
    return 0;
}

ScriptFile* OpenScriptFile(const char* name, const char* mode)
{
    // The disk is tried first; any mode not starting with 'r' counts as a change to the disk.
    if (std::FILE* stream = std::fopen(PathResolver::instance().resolve(name).c_str(), mode)) {
        if (mode[0] != 'r')
            Changed();
        return G_NEW(ScriptFile, stream, nullptr);
    }
    // Only reads fall back to the packs, and a packed file is always opened "rb" whatever mode the
    // script asked for.
    if (mode[0] != 'r')
        return nullptr;
    GFile* packed = GFileManager::Instance().Open(name, "rb");
    return packed ? G_NEW(ScriptFile, nullptr, packed) : nullptr;
}

int OpenFile(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const char* mode = luaL_checkstring(L, 2);
    // While an archive is open, any "w" mode starts a new entry, discarding text of an entry not
    // yet closed; "a" modes still go to disk.
    if (mode[0] == 'w' && gZip.zip) {
        gZip.collecting = true;
        gZip.entryName = name;
        gZip.text.clear();
        lua_pushnumber(L, kZipTextHandle);
        return 1;
    }
    ScriptFile* file = OpenScriptFile(name, mode);
    if (file)
        gFiles.insert(file);
    if (file)
        PushHandle(L, file);
    else
        lua_pushnumber(L, mode[0] == 'r' ? 0 : -1);
    return 1;
}

bool IsZipText(lua_State* L)
{
    // lua_tonumber lets a non-number argument simply fail the test.
    return lua_tonumber(L, 1) == kZipTextHandle && gZip.zip && gZip.collecting;
}

int CloseFile(lua_State* L)
{
    // A non-number argument raises a script error before anything else runs.
    luaL_checknumber(L, 1);
    if (IsZipText(L)) {
        // The entry is added and collection ends, but the archive stays open for further entries.
        AddZipEntry(gZip.entryName, gZip.text);
        gZip.collecting = false;
        gZip.text.clear();
        return 0;
    }
    ScriptFile* file = FromHandle(L, 1, gFiles);
    if (!file)
        return 0;
    gFiles.erase(file);
    if (file->stream)
        std::fclose(file->stream);
    GFileManager::Instance().Close(file->packed);
    GMem_Delete(file);
    return 0;
}

// One line with its line end, read whole however long.
bool ReadLine(ScriptFile& file, std::string& line)
{
    if (file.packed)
        return file.packed->ReadLine(line, SIZE_MAX) > 0;
    line.clear();
    int c;
    while ((c = std::fgetc(file.stream)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    // A last line without '\n' is still returned; only an empty read at end of file answers false.
    return !line.empty();
}

int Read(lua_State* L)
{
    ScriptFile* file = FromHandle(L, 1, gFiles);
    std::string line;
    if (!file || !ReadLine(*file, line))
        return 0;
    lua_pushlstring(L, line.data(), line.size());
    return 1;
}

int Write(lua_State* L)
{
    std::size_t length;
    const char* text = luaL_checklstring(L, 2, &length);
    if (IsZipText(L)) {
        // Lines in zip entries end with "\r\n".
        gZip.text.append(text, length);
        // When the collected text ends in a line end, that character becomes '\r' and '\n'
        // follows: "abc\n" becomes "abc\r\n".
        if (!gZip.text.empty() && (gZip.text.back() == '\n' || gZip.text.back() == '\r')) {
            gZip.text.back() = '\r';
            gZip.text += '\n';
        }
        return 0;
    }
    ScriptFile* file = FromHandle(L, 1, gFiles);
    // Files read from a pack have no stream, so writing to them, or to an unknown handle, does
    // nothing.
    if (file && file->stream)
        std::fwrite(text, 1, length, file->stream);
    return 0;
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
        // The kind is compared lowered, so "ZIP" also makes a zip pack; any other kind makes a
        // plain pack.
        GPack* pack = GPack_Lower(kind) == "zip" ? G_NEW(GZipPack) : G_NEW(GPack);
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
    // An archive already open is finished first; an empty name only finishes it.
    CloseZipWriter();
    if (*name)
        OpenZipWriter(name);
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

// Names scripts call the functions by, registered together by GFL_Register.
const GLuaFunc kFileFunctions[] = {
    {"ff_open", FindOpen},
    {"ff_next", FindNext},
    {"ff_close", FindClose},
    {"ff_getname", FindGetName},
    {"ff_gettype", FindGetType},
    {"FixZip", FixZip},
    {"CreateDir", CreateDir},
    {"CopyFile", CopyFile},
    {"CopyDir", CopyDir},
    {"DelTree", DelTree},
    {"Log", Log},
    {"dodirectory", DoDirectory},
    {"dofile", DoFile},
    {"openfile", OpenFile},
    {"closefile", CloseFile},
    {"read", Read},
    {"write", Write},
    {"GFL_CompressPath", CompressPath},
    {"GFL_RegisterPack", RegisterPack},
    {"GFL_WriteToZip", WriteToZip},
    {"GFL_ReadFromZip", ReadFromZip},
};

}  // namespace

void GFL_Register(lua_State* L)
{
    GLua_Register(L, kFileFunctions);
}

void GFL_Shutdown()
{
    // Streams are closed and objects freed here, then the sets are cleared, so every script handle
    // is dead afterwards.
    for (ScriptFile* file : gFiles) {
        if (file->stream)
            std::fclose(file->stream);
        GMem_Delete(file);
    }
    gFiles.clear();
    for (GFindHandle* find : gSearches)
        GFileManager::Instance().FindClose(find);
    gSearches.clear();
    // The open archive is finished last: its earlier entries are written, an entry still
    // collecting is dropped.
    CloseZipWriter();
}
