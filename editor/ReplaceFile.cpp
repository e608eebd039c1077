#include "editor/ReplaceFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/PathResolver.h"

namespace fs = std::filesystem;

bool ReplaceFile(const fs::path& target, const fs::path& work, std::string_view bytes, std::string& reason)
{
    bool written = false;
    if (std::FILE* file = std::fopen(work.c_str(), "wb")) {
        written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
        if (!written)
            reason = work.string() + ": " + std::strerror(errno);
        if (std::fclose(file) != 0 && written) {
            reason = work.string() + ": " + std::strerror(errno);
            written = false;
        }
    } else {
        reason = work.string() + ": " + std::strerror(errno);
    }
    std::error_code error;
    if (written) {
        fs::rename(work, target, error);
        if (error) {
            reason = target.string() + ": " + error.message();
            written = false;
        }
    }
    if (!written)
        fs::remove(work, error);
    PathResolver::instance().invalidate();
    return written;
}
