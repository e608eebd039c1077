#include "GSys/Files/GDiskOps.h"

#include <filesystem>

#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

void Changed()
{
    PathResolver::instance().invalidate();
}

bool CopyOneFile(const fs::path& source, const fs::path& target)
{
    std::error_code ec;
    fs::permissions(source, fs::perms::owner_write, fs::perm_options::add, ec);
    const bool copied = fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    Changed();
    return copied && !ec;
}

}  // namespace

void GDiskOps::CreateDir(const char* name)
{
    std::error_code ec;
    fs::create_directory(PathResolver::instance().forWrite(name), ec);
    Changed();
}

bool GDiskOps::CopyFile(const char* source, const char* target)
{
    const auto from = PathResolver::instance().find(source);
    return from && CopyOneFile(*from, PathResolver::instance().forWrite(target));
}

void GDiskOps::CopyDir(const char* source, const char* target)
{
    const auto from = PathResolver::instance().find(source);
    const fs::path to = PathResolver::instance().forWrite(target);
    std::error_code ec;
    fs::create_directory(to, ec);
    if (!from)
        return;
    for (fs::directory_iterator it(*from, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_directory())
            CopyOneFile(it->path(), to / it->path().filename());
    Changed();
}

void GDiskOps::DelTree(const char* name)
{
    const auto directory = PathResolver::instance().find(name);
    std::error_code ec;
    if (!directory || fs::remove(*directory, ec))
        return Changed();
    for (fs::directory_iterator it(*directory, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory())
            continue;
        std::error_code ignored;
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        fs::remove(it->path(), ignored);
    }
    fs::remove(*directory, ec);
    Changed();
}
