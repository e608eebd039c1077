// The item descriptions file "Data/Text/Polish/ItemDesc.txt": entries made
// of a key line ":" + key and the description's lines up to the next line
// beginning with ":". Lines of any length are kept whole.
#pragma once

#include "GSys/Core/GMem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ItemDescriptions {

inline constexpr const char* kPath = "Data/Text/Polish/ItemDesc.txt";
// Written whole beside the file, then renamed over it.
inline constexpr const char* kWorkPath = "Data/Text/Polish/ItemDescW.txt";

struct Entry {
    std::string key;   // trailing blanks (and a "\r") cut
    std::string text;  // the lines joined by "\n", without trailing line ends
};

// The entries in file order; lines before the first key line belong to none.
std::vector<Entry> Parse(std::string_view bytes);

// The file with the key's description replaced by `text` (carriage returns
// removed, written as text + "\n\n" after every key line matching the key
// without regard to case and blanks at its end); the old lines up to the
// next key line are dropped. With no key matching, "\n:" + key + "\n" and
// the text with a line end are appended.
std::string Replace(std::string_view bytes, const std::string& key, const std::string& text);

// The file's bytes, loose or from the data packs; none when it cannot be read.
std::optional<GString> Read();

// Replace on the file: the new bytes are written whole to kWorkPath and
// renamed over kPath, so a failure leaves the old file as it was. False
// with the reason when it could not be done.
bool Save(const std::string& key, const std::string& text, std::string& reason);

}  // namespace ItemDescriptions
