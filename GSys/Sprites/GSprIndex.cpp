#include "GSys/Sprites/GSprIndex.h"

#include <cstdio>
#include <filesystem>

#include "GSys/Cache/GCache.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Sprites/GAnimData.h"
#include "GSys/Sprites/GSpr.h"
#include "platform/FileReplace.h"
#include "platform/PathResolver.h"

int GSprIndex::Generate()
{
    namespace fs = std::filesystem;
    PathResolver& paths = PathResolver::instance();
    std::error_code ec;
    fs::create_directories(paths.forWrite("data/graphic/animdesc"), ec);
    paths.invalidate();
    const fs::path target = paths.forWrite("animdata.pck");
    const fs::path temporary = FileReplace_Temporary(target);
    std::FILE* data = std::fopen(temporary.c_str(), "wb");
    if (!data)
        return 0;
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
    const bool replaced = FileReplace_Finish(temporary, target, std::fclose(data) == 0);
    // The engine reads frames from the new data file from now on.
    GAnimData::Instance().Open();
    return replaced ? written : 0;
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
