#include "GSys/Files/GScriptFiles.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "GSys/Core/GMem.h"
#include "GSys/Files/GFile.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Lua/GLua.h"
#include "platform/PathResolver.h"

GScriptFiles& GScriptFiles::Instance()
{
    static GScriptFiles files;
    return files;
}

GScriptFile* GScriptFiles::Open(const char* name, const char* mode)
{
    GScriptFile* file = nullptr;
    if (std::FILE* stream = std::fopen(PathResolver::instance().resolve(name).c_str(), mode)) {
        if (mode[0] != 'r')
            PathResolver::instance().invalidate();
        file = G_NEW(GScriptFile, stream, nullptr);
    } else if (mode[0] == 'r') {
        if (GFile* packed = GFileManager::Instance().Open(name, "rb"))
            file = G_NEW(GScriptFile, nullptr, packed);
    }
    if (file)
        files_.insert(file);
    return file;
}

void GScriptFiles::Close(GScriptFile* file)
{
    if (!files_.erase(file))
        return;
    if (file->stream)
        std::fclose(file->stream);
    GFileManager::Instance().Close(file->packed);
    GMem_Delete(file);
}

bool GScriptFiles::ReadLine(GScriptFile& file, std::string& line)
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
    return !line.empty();
}

void GScriptFiles::Write(GScriptFile& file, const char* text, std::size_t length)
{
    if (file.stream)
        std::fwrite(text, 1, length, file.stream);
}

GFindHandle* GScriptFiles::FindFirst(const char* pattern)
{
    GFindHandle* find = GFileManager::Instance().FindFirst(pattern);
    if (find)
        searches_.insert(find);
    return find;
}

void GScriptFiles::FindClose(GFindHandle* find)
{
    if (searches_.erase(find))
        GFileManager::Instance().FindClose(find);
}

GVector<std::string> GScriptFiles::DirectoryScripts(std::string directory, bool& packed)
{
    // An empty name is the data tree's own folder: with the separator added it
    // would name the file system's root, and every file of the machine would
    // run as a script.
    if (directory.empty())
        directory.push_back('.');
    if (directory.back() != '/')
        directory += '/';
    GVector<std::string> names;
    const GPack* logic = GFileManager::Instance().FindPackByFileName("logic.kre");
    packed = logic != nullptr;
    if (!logic) {
        GPack_WalkDirectory(directory, [&names](const std::string&, const std::string& full) { names.push_back(full); });
        return names;
    }
    // Entry names of the logic pack are relative to "logic/".
    directory = GameName_Path(directory.size() > 6 ? directory.substr(6) : "");
    for (const GPackEntry& entry : logic->Entries())
        if (entry.name.find(directory) != std::string::npos)
            names.push_back("Logic/" + entry.name);
    return names;
}

void GScriptFiles::RunDirectory(std::string directory)
{
    bool packed = false;
    for (const std::string& name : DirectoryScripts(std::move(directory), packed))
        packed ? LuaDoFile(name.c_str()) : LuaDoDiskFile(name.c_str());
}

void GScriptFiles::Reset()
{
    for (GScriptFile* file : GVector<GScriptFile*>(files_.begin(), files_.end()))
        Close(file);
    for (GFindHandle* find : GVector<GFindHandle*>(searches_.begin(), searches_.end()))
        FindClose(find);
}
