// Where a script error happened, read from the text the engine logs for it:
// Lua names a file's chunk "@path", so its messages start "path:line:", and a
// chunk run by dostring under a file's name reads `[string "path"]:line:`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct ScriptErrorPlace {
    std::string file;  // as the message names it (Windows-1250, "\" kept)
    int line = 0;      // 1-based

    bool operator==(const ScriptErrorPlace&) const = default;
};

// The first place in `logLine` that names a script file and a line; none for
// a line without one, or one naming a typed statement rather than a file.
std::optional<ScriptErrorPlace> ScriptErrorPlace_Find(std::string_view logLine);
