#include "GSys/Sprites/GSprIndex.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "GSys/Cache/GCache.h"
#include "GSys/Core/GError.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Sprites/GAnimData.h"
#include "GSys/Sprites/GSpr.h"
#include "GSys/Sprites/GSprWriter.h"
#include "platform/FileReplace.h"
#include "platform/PathResolver.h"

int GSprIndex::Generate()
{
    namespace fs = std::filesystem;
    PathResolver& paths = PathResolver::instance();
    std::error_code ec;
    fs::create_directories(paths.forWrite("data/graphic/animdesc"), ec);
    paths.invalidate();
    CheckedFile file;
    if (!file.Open(paths.forWrite("animdata.pck"), "wb")) {
        GSys_WriteError("cannot write animdata.pck: %s", file.Reason().c_str());
        return 0;
    }
    std::FILE* data = file.Stream();
    int written = 0;
    GFileManager& files = GFileManager::Instance();
    GFindHandle* find = files.FindFirst("data/graphic/animdata/*.sp8");
    for (bool more = find != nullptr; more; more = files.FindNext(find)) {
        const std::string name = files.FindGetName(find);
        GSpr sprite;
        if (!files.FindIsDirectory(find) && sprite.LoadFrom("data/graphic/animdata/" + name) &&
            sprite.WriteIndex("data/graphic/animdesc/" + name, data))
            ++written;
    }
    files.FindClose(find);
    const bool replaced = file.Close();
    if (!replaced)
        GSys_WriteError("cannot write animdata.pck: %s", file.Reason().c_str());
    // The engine reads frames from the new data file from now on.
    GAnimData::Instance().Open();
    return replaced ? written : 0;
}

namespace {

// Appends one sprite's frames to a copy of "animdata.pck" and writes its index
// only: the frames already in the file keep their offsets, so the other
// indices (loose or in a pack) stay valid and are not rewritten. A sprite
// replaced this way leaves its old frames in the file, unused.
bool Append(const std::string& name)
{
    namespace fs = std::filesystem;
    PathResolver& paths = PathResolver::instance();
    GSpr sprite;
    if (!sprite.LoadFrom("data/graphic/animdata/" + name))
        return false;
    std::error_code ec;
    fs::create_directories(paths.forWrite("data/graphic/animdesc"), ec);
    const fs::path target = paths.forWrite("animdata.pck");
    std::FILE* old = std::fopen(target.c_str(), "rb");
    CheckedFile file;
    if (!old || !file.Open(target, "wb")) {
        if (old)
            std::fclose(old);
        GSys_WriteError("cannot write animdata.pck: %s", old ? file.Reason().c_str() : std::strerror(errno));
        return false;
    }
    std::FILE* data = file.Stream();
    char chunk[1 << 16];
    bool copied = true;
    for (std::size_t got; copied && (got = std::fread(chunk, 1, sizeof chunk, old)) > 0;)
        copied = std::fwrite(chunk, 1, got, data) == got;
    copied = copied && !std::ferror(old);
    std::fclose(old);
    const bool written = copied && sprite.WriteIndex("data/graphic/animdesc/" + name, data);
    bool replaced = false;
    if (written)
        replaced = file.Close();
    else
        file.Abandon();
    if (!replaced)
        GSys_WriteError("cannot write animdata.pck: %s", file.Reason().c_str());
    paths.invalidate();
    GAnimData::Instance().Open();
    return replaced;
}

}  // namespace

bool GSprIndex::Add(const std::string& name, const GSprSource& source, std::string* error)
{
    PathResolver& paths = PathResolver::instance();
    const std::string file = "/" + name + ".sp8";
    if (!GSprWriter::Write(paths.forWrite("data/graphic/animdata" + file), source, error))
        return false;
    paths.invalidate();
    // The first sprite of a tree has no data file to add to yet.
    const bool hasData = paths.find("animdata.pck").has_value();
    const bool indexed = (hasData ? Append(name + ".sp8") : Generate() > 0) && paths.find("data/graphic/animdesc" + file);
    if (!indexed) {
        if (error)
            *error = "the sprite index was not rebuilt (see gsys.log)";
        return false;
    }
    const bool scripts = GSprWriter::WriteScripts(paths.forWrite("data/graphic/animdesc" + file), source, error);
    paths.invalidate();
    return scripts;
}

void GSprIndex::PrecacheAll()
{
    GFileManager& files = GFileManager::Instance();
    GFindHandle* find = files.FindFirst("data/graphic/animdesc/*.sp8");
    for (bool more = find != nullptr; more; more = files.FindNext(find))
        if (!files.FindIsDirectory(find))
            GSpr::Register("data/graphic/animdesc/" + files.FindGetName(find));
    files.FindClose(find);
}
