#include "platform/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

void Say(std::string* reason, const fs::path& path, const std::string& why)
{
    if (reason)
        *reason = path.string() + ": " + why;
}

// Writes and closes the file, true when every byte reached it.
bool WriteWhole(const fs::path& path, std::string_view bytes, std::string* reason)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        Say(reason, path, std::strerror(errno));
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    if (!written)
        Say(reason, path, std::strerror(errno));
    if (std::fclose(file) != 0 && written) {
        Say(reason, path, std::strerror(errno));
        written = false;
    }
    return written;
}

}  // namespace

bool FileReplace_Holds(const fs::path& target, std::string_view bytes)
{
    std::error_code error;
    if (fs::file_size(target, error) != bytes.size() || error)
        return false;
    std::FILE* file = std::fopen(target.c_str(), "rb");
    if (!file)
        return false;
    std::string held(bytes.size(), '\0');
    const bool read = std::fread(held.data(), 1, held.size(), file) == held.size();
    std::fclose(file);
    return read && held == bytes;
}

fs::path FileReplace_Temporary(const fs::path& target)
{
    return target.parent_path() / ("." + target.filename().string() + ".part");
}

bool FileReplace_Finish(const fs::path& temporary, const fs::path& target, bool complete, std::string* reason)
{
    std::error_code error;
    bool replaced = false;
    if (complete) {
        fs::rename(temporary, target, error);
        replaced = !error;
        if (error)
            Say(reason, target, error.message());
    }
    if (!replaced)
        fs::remove(temporary, error);
    PathResolver::instance().invalidate();
    return replaced;
}

bool FileReplace_Write(const fs::path& target, std::string_view bytes, std::string* reason)
{
    return FileReplace_WriteVia(target, FileReplace_Temporary(target), bytes, reason);
}

bool FileReplace_WriteVia(const fs::path& target, const fs::path& temporary, std::string_view bytes,
                          std::string* reason)
{
    return FileReplace_Finish(temporary, target, WriteWhole(temporary, bytes, reason), reason);
}
