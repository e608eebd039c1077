/*
 * Reads the language number from the config file and swaps the two speech pack files by renaming
 * them. Whether "speech_de.kre" exists tells which language is active.
 */
#include "shell/SpeechLanguage.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/PathResolver.h"

namespace {

void Rename(const char* from, const char* to)
{
    PathResolver& resolver = PathResolver::instance();
    std::error_code ignored;
    // The error_code overload keeps a failed rename from throwing; invalidate still runs after it.
    std::filesystem::rename(resolver.resolve(from), resolver.forWrite(to), ignored);
    resolver.invalidate();
}

}  // namespace

int SpeechLanguage_Read(const std::string& cfgFile)
{
    std::ifstream file(PathResolver::instance().resolve(cfgFile));
    std::string line;
    while (std::getline(file, line)) {
        if (line.find("English") == std::string::npos)
            continue;
        // The word before "=" is not checked; it only has to be there.
        std::vector<char> word(line.size() + 1);
        int value = 0;
        return std::sscanf(line.c_str(), "%s = %d", word.data(), &value) == 2 ? value : -1;
    }
    return -1;
}

void SpeechLanguage_Apply(int language)
{
    const bool germanWaiting = PathResolver::instance().find("speech_de.kre").has_value();
    if (language == 1 && !germanWaiting) {
        // The active pack is moved aside first; renaming onto "speech.kre" before that would
        // replace it.
        Rename("speech.kre", "speech_de.kre");
        Rename("speech_en.kre", "speech.kre");
    } else if (language == 0 && germanWaiting) {
        Rename("speech.kre", "speech_en.kre");
        Rename("speech_de.kre", "speech.kre");
    }
}
