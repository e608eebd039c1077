// Any bytes opened as a plain pack: every entry it lists must read back
// within the file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "GSys/Core/GMem.h"
#include "GSys/Files/GMemFile.h"
#include "GSys/Files/GPack.h"
#include "fuzz/FuzzErrors.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz_KeepErrorBrakeOff();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = "/tmp/kre_fuzz_plain_" + std::to_string(::getpid()) + ".kre";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    GPack pack;
    if (pack.OpenPack(path.c_str(), "data/sound/")) {
        for (const GPackEntry& entry : pack.Entries()) {
            GMemFile* file = pack.OpenEntry(entry.name.c_str());
            std::uint8_t sink[256];
            while (file && file->Read(sink, sizeof sink) > 0) {
            }
            GMem_Delete(file);
        }
    }
    std::remove(path.c_str());
    // The reader logs to the working directory; the log would grow with every input.
    std::remove(GErrorReporter::kLogFile);
    return 0;
}
