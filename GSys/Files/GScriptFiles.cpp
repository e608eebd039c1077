#include "GSys/Files/GScriptFiles.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "GSys/Core/GError.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GFile.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Lua/GLua.h"
#include "platform/FileReplace.h"
#include "platform/PathResolver.h"

namespace {

// The failure of a file as scripts get it; logged the first time only, so
// that a script writing on into a full disk does not fill the log.
GString Failure(GScriptFile& file, const std::string& reason)
{
    GString message(GSys_Format("cannot write %s: %s", file.name.c_str(), reason.c_str()));
    if (!file.reported)
        GSys_WriteError("%s", message.c_str());
    file.reported = true;
    return message;
}

}  // namespace

GScriptFiles& GScriptFiles::Instance()
{
    static GScriptFiles files;
    return files;
}

GScriptFile* GScriptFiles::Open(const char* name, const char* mode)
{
    const bool writes = mode[0] == 'w' || mode[0] == 'a' || (mode[0] == 'r' && std::strchr(mode, '+'));
    const std::string path = PathResolver::instance().resolve(name);
    GScriptFile* file = nullptr;
    if (writes) {
        auto* written = G_NEW(CheckedFile);
        if (written && written->Open(path, mode)) {
            // Unbuffered: each write answers whether its bytes reached the file.
            std::setvbuf(written->Stream(), nullptr, _IONBF, 0);
            file = G_NEW(GScriptFile, written->Stream(), nullptr, written, name);
            if (!file)
                GMem_Delete(written);
        } else {
            GSys_WriteError("cannot write %s: %s", name, written ? written->Reason().c_str() : "no memory");
            GMem_Delete(written);
        }
    } else if (std::FILE* stream = std::fopen(path.c_str(), mode)) {
        file = G_NEW(GScriptFile, stream, nullptr, nullptr, name);
    } else if (mode[0] == 'r') {
        if (GFile* packed = GFileManager::Instance().Open(name, "rb"))
            file = G_NEW(GScriptFile, nullptr, packed, nullptr, name);
    }
    if (file)
        files_.insert(file);
    return file;
}

std::optional<GString> GScriptFiles::Close(GScriptFile* file)
{
    if (!files_.erase(file))
        return GString("cannot close: no file is open under that handle");
    std::optional<GString> failure;
    if (file->written) {
        if (!file->written->Close())
            failure = Failure(*file, file->written->Reason());
        GMem_Delete(file->written);
    } else if (file->stream) {
        std::fclose(file->stream);
    }
    GFileManager::Instance().Close(file->packed);
    GMem_Delete(file);
    return failure;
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

std::optional<GString> GScriptFiles::Write(GScriptFile& file, const char* text, std::size_t length)
{
    if (!file.written)
        return Failure(file, "it is open for reading");
    // The stream retries a write its file refused and may count the bytes as
    // taken: the file's own state says whether they reached it.
    const bool taken = file.written->Error() == 0 && std::fwrite(text, 1, length, file.stream) == length;
    if (taken && file.written->Error() == 0)
        return std::nullopt;
    return Failure(file, file.written->Error() ? file.written->Reason() : std::strerror(errno));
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
