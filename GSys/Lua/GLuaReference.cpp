#include "GSys/Lua/GLuaReference.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>
#include <vector>

#include "GSys/Lua/GLua.h"

namespace {

struct Section {
    std::string_view prefix;
    std::string_view title;
};

// What each prefix's functions are about; a prefix missing here is titled
// by itself alone.
constexpr Section kSections[] = {
    {"GArea_", "areas on the ground"},
    {"GC_", "the resource cache"},
    {"GCon_", "the console"},
    {"GControl_", "the end of a frame's input"},
    {"GD_", "the display, backgrounds, films, rain and snow"},
    {"GDraw_", "drawing into the frame"},
    {"GF_", "bitmap fonts"},
    {"GFL_", "data packs and zip archives"},
    {"GFX_", "sprites and pictures"},
    {"GK_", "the keyboard"},
    {"GMap_", "the walk map and its walkers"},
    {"GMem_", "memory"},
    {"GMouse_", "the mouse"},
    {"GS_", "sound effects and music"},
    {"GSnd_", "sounds loaded to play often"},
    {"GTimer_", "the logic clock"},
    {"KRE_", "the program"},
    {"RUN_", "input played by a script (gsys-run only)"},
    {"ff_", "searching folders"},
};

// "GMap_" for GMap_Load: the name up to its first "_", when a letter starts it.
std::string PrefixOf(std::string_view name)
{
    const std::size_t end = name.find('_');
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name.front())) || end == std::string_view::npos)
        return {};
    return std::string(name.substr(0, end + 1));
}

std::string Heading(const std::string& prefix)
{
    if (prefix.empty())
        return "## Other functions\n\n";
    for (const Section& section : kSections)
        if (section.prefix == prefix)
            return "## `" + prefix + "`: " + std::string(section.title) + "\n\n";
    return "## `" + prefix + "`\n\n";
}

std::string Line(const GLuaFunc& function)
{
    return "- `" + std::string(function.name) + function.call + "`: " + function.meaning + "\n";
}

}  // namespace

std::string GLuaReference_Markdown(std::span<const GLuaFunc* const> functions, const std::string& intro)
{
    // Prefix -> functions; the empty prefix sorts first, so it is written last.
    std::map<std::string, std::vector<const GLuaFunc*>> sections;
    for (const GLuaFunc* function : functions)
        sections[PrefixOf(function->name)].push_back(function);
    std::string text = "# Script functions\n\n" + intro;
    auto write = [&text](const std::string& prefix, std::vector<const GLuaFunc*>& list) {
        std::sort(list.begin(), list.end(),
                  [](const GLuaFunc* a, const GLuaFunc* b) { return std::string_view(a->name) < b->name; });
        text += "\n" + Heading(prefix);
        for (const GLuaFunc* function : list)
            text += Line(*function);
    };
    for (auto& [prefix, list] : sections)
        if (!prefix.empty())
            write(prefix, list);
    if (const auto other = sections.find(""); other != sections.end())
        write("", other->second);
    return text;
}
