#include "editor/model/ScriptReload.h"

#include <filesystem>

#include "GSys/Core/GError.h"
#include "editor/model/EditorLua.h"
#include "editor/model/GameCalls.h"
#include "platform/GameName.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

std::string Extension(const fs::path& path)
{
    return GameName_Lower(path.extension().string());
}

}  // namespace

bool ScriptReload_Takes(const std::string& gamePath)
{
    const std::string extension = Extension(PathResolver::normalize(gamePath));
    return extension == ".lua" || extension == ".scr";
}

bool ScriptReload_Waits(const std::string& gamePath)
{
    const fs::path path = PathResolver::normalize(gamePath);
    const std::string level = GameName_Lower(path.parent_path().filename().string());
    return Extension(path) == ".scr" && level != GameName_Lower(GameCalls::LevelName().value_or(""));
}

std::string ScriptReload_Run(const std::string& gamePath)
{
    const fs::path path = PathResolver::normalize(gamePath);
    const bool objectFile = Extension(path) == ".scr";
    const bool classFile = GameName_Lower(path.parent_path().filename().string()) == "classes";
    GOutputCapture said;
    if (!objectFile && !classFile) {
        EditorLua_DoFile(path.string().c_str());
        return said.Text();
    }
    // The designer saved the object's file: its values win over the live object's.
    if (objectFile)
        EditorLua_DoString("bFileReload = 1");
    GameCalls::ReloadScript(path.string(), path.stem().string());
    if (objectFile)
        EditorLua_DoString("bFileReload = nil");
    return said.Text();
}
