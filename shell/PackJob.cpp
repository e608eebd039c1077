/*
 * Handles the "-pack" batch job. PackJob_Parse lifts the pack file and source directory out of the
 * raw command line. PackJob_Run checks the directory through the PathResolver, hands both names to
 * BuildPlainPack and turns the outcome into an exit status. Progress comes back through a
 * callback, which also records the byte total used by the final summary.
 */
#include "shell/PackJob.h"

#include <cstdio>
#include <unistd.h>

#include "GSys/Files/GPack.h"
#include "platform/PathResolver.h"

std::optional<std::pair<std::string, std::string>> PackJob_Parse(const std::string& commandLine)
{
    // The brackets are searched from the start of the whole line, so a "["
    // standing before "-pack" counts as the first.
    const std::size_t first = commandLine.find('[');
    // When there is no first "[", the second search is skipped, because first + 1 would wrap npos
    // round to 0 and search from the start.
    const std::size_t second = first == std::string::npos ? first : commandLine.find('[', first + 1);
    if (second == std::string::npos)
        return std::nullopt;
    const std::size_t firstEnd = commandLine.find(']', first + 1);
    const std::size_t secondEnd = commandLine.find(']', second + 1);
    if (firstEnd == std::string::npos || secondEnd == std::string::npos)
        return std::nullopt;
    // Example: "KRE_Edit -pack [out.pak] [data]" gives ("out.pak", "data"), while "[x] -pack [a]
    // [b]" gives ("x", "a").
    return std::make_pair(commandLine.substr(first + 1, firstEnd - first - 1),
                          commandLine.substr(second + 1, secondEnd - second - 1));
}

int PackJob_Run(const std::string& packFile, const std::string& directory)
{
    const auto found = PathResolver::instance().find(directory);
    if (!found) {
        std::fprintf(stderr, "KRE_Edit -pack: %s: no such directory\n", directory.c_str());
        return 1;
    }
    // The "\r" progress line is written only to a terminal, so a redirected stderr does not
    // collect one line per callback.
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    std::uint64_t total = 0;
    const std::optional<std::uint32_t> files = BuildPlainPack(packFile.c_str(), directory.c_str(),
                                               [&](std::uint32_t count, std::uint64_t bytes) {
                                                   // Keeps the last reported byte count; it stays 0
                                                   // when the callback is never called.
                                                   total = bytes;
                                                   if (terminal)
                                                       std::fprintf(stderr, "\rPacking: %u files, %llu bytes", count,
                                                                    static_cast<unsigned long long>(bytes));
                                               });
    if (terminal)
        std::fprintf(stderr, "\n");
    if (!files) {
        std::fprintf(stderr, "KRE_Edit -pack: %s was not written (see gsys.log)\n", packFile.c_str());
        return 1;
    }
    std::printf("Packed %u files (%llu bytes) from %s into %s\n", *files, static_cast<unsigned long long>(total),
                directory.c_str(), packFile.c_str());
    return 0;
}
