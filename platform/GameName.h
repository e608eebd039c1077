// The one rule by which the data tree's names are compared: ASCII letters
// without regard to case, every other byte (the Windows-1250 letters among
// them) as it is, and "\" the same folder separator as "/". The tree was
// made on a file system that ignores case, and its scripts write both.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

inline char GameName_LowerChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lower-case copy, ASCII letters only (for names of objects and classes too).
inline std::string GameName_Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), GameName_LowerChar);
    return lower;
}

// A copy with every "\" turned into "/", the case kept (for names on disk).
inline std::string GameName_Slashed(std::string_view path)
{
    std::string slashed(path);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return slashed;
}

// A path as the file manager looks it up: lowered, "\" turned into "/".
inline std::string GameName_Path(std::string_view path)
{
    return GameName_Slashed(GameName_Lower(path));
}

// Whether two names are the same name.
inline bool GameName_Equal(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return GameName_LowerChar(x) == GameName_LowerChar(y); });
}
