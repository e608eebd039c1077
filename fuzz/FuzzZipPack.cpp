// Feeds arbitrary bytes to the zip pack reader as an archive on disk and
// reads every entry it lists: nothing may crash, leak or read out of bounds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "GSys/Core/GError.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GMemFile.h"
#include "GSys/Files/GZipPack.h"
#include "fuzz/FuzzErrors.h"
#include "platform/PathResolver.h"

namespace {

// The archive: a temporary file of the process's own.
const std::string& ArchivePath()
{
    static const std::string path = [] {
        Fuzz_KeepErrorBrakeOff();
        const auto name = "kre_fuzz_zip_" + std::to_string(::getpid()) + ".zip";
        return (std::filesystem::temp_directory_path() / name).string();
    }();
    return path;
}

bool WriteArchive(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// Reads the entry to its end, the zero after the content included.
void ReadAll(GMemFile& file)
{
    std::uint8_t buffer[4096];
    while (file.Read(buffer, sizeof buffer) > 0) {
    }
    volatile std::uint8_t end = file.GetData()[file.Size()];
    (void)end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = ArchivePath();
    if (WriteArchive(path, data, size)) {
        PathResolver::instance().invalidate();
        GZipPack pack;
        if (pack.OpenPack(path.c_str(), "")) {
            for (const GPackEntry& entry : pack.Entries()) {
                GMemFile* file = pack.OpenEntry(entry.name.c_str());
                if (file)
                    ReadAll(*file);
                GMem_Delete(file);
            }
        }
    }
    std::remove(path.c_str());
    // The reader logs to the working directory; the log would grow with every input.
    std::remove(GErrorReporter::kLogFile);
    return 0;
}
