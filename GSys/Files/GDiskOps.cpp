#include "GSys/Files/GDiskOps.h"

#include <cstdio>
#include <filesystem>

#include "GSys/Core/GError.h"
#include "platform/FileReplace.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

void Changed()
{
    PathResolver::instance().invalidate();
}

// Written beside the target and renamed over it, as a new file (writable
// whatever the source's mode): a copy that fails half-way leaves the old
// target whole.
bool CopyOneFile(const fs::path& source, const fs::path& target)
{
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (!in)
        return false;
    CheckedFile out;
    bool copied = out.Open(target, "wb");
    char buffer[1 << 16];
    for (std::size_t read; copied && (read = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        copied = out.Write(buffer, read);
    copied = copied && !std::ferror(in) && out.Close();
    std::fclose(in);
    if (out.Error())
        GSys_WriteError("CopyFile: cannot write %s: %s", target.c_str(), out.Reason().c_str());
    Changed();
    return copied;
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
