#include "editor/model/ScriptErrorPlace.h"

#include <cctype>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A script's name ends with an extension (".lua", ".scr", ...): this tells a
// file from a statement run under its own text, such as `[string "x = 1"]`.
bool LooksLikeFile(std::string_view name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return false;
    for (const char c : name.substr(dot + 1))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    for (const char c : name)
        if (c == '"' || c == '\'' || c == '(' || c == '\n')
            return false;
    return true;
}

// The chunk name ending at `end` (exclusive) in `text`: the quoted name of a
// `[string "..."]`, or the word before `end`.
std::string_view ChunkBefore(std::string_view text, std::size_t end)
{
    const std::string_view head = text.substr(0, end);
    if (head.ends_with("\"]")) {
        const auto open = head.rfind("[string \"");
        if (open == std::string_view::npos)
            return {};
        const std::size_t first = open + 9;
        return head.substr(first, head.size() - 2 - first);
    }
    std::size_t start = head.size();
    while (start > 0 && !std::isspace(static_cast<unsigned char>(head[start - 1])))
        --start;
    return head.substr(start);
}

}  // namespace

std::optional<ScriptErrorPlace> ScriptErrorPlace_Find(std::string_view logLine)
{
    // Each ":digits:" is a candidate line number; the name before it decides.
    for (std::size_t colon = logLine.find(':'); colon != std::string_view::npos;
         colon = logLine.find(':', colon + 1)) {
        std::size_t end = colon + 1;
        while (end < logLine.size() && IsDigit(logLine[end]))
            ++end;
        if (end == colon + 1 || end - colon > 9 || end >= logLine.size() || logLine[end] != ':')
            continue;
        const std::string_view name = ChunkBefore(logLine, colon);
        if (!LooksLikeFile(name))
            continue;
        const int line = std::stoi(std::string(logLine.substr(colon + 1, end - colon - 1)));
        if (line > 0)
            return ScriptErrorPlace{std::string(name), line};
    }
    return std::nullopt;
}
