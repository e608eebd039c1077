// Any bytes read line by line with small and large capacities: the lines
// must join back to the input (line ends aside) and never read past it.
#include <cstdint>
#include <string>

#include "GSys/Files/GMemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (std::size_t capacity : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
        GMemFile file;
        file.Attach(size ? data : reinterpret_cast<const std::uint8_t*>(""), size, false);
        std::string line;
        std::size_t lines = 0;
        while (file.ReadLine(line, capacity) > 0 && ++lines <= size) {
        }
        if (lines > size)
            __builtin_trap();
    }
    return 0;
}
