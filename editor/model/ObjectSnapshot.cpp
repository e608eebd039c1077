#include "editor/model/ObjectSnapshot.h"

#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <sstream>

#include "GSys/Core/GError.h"
#include "GSys/Lua/GLua.h"
#include "editor/model/GameCalls.h"
#include "platform/PathResolver.h"

namespace {

std::string LevelPath(const std::string& level)
{
    return "data/levels/" + level;
}

}  // namespace

ObjectSnapshot ObjectSnapshot::Take(const std::string& name, bool* written)
{
    ObjectSnapshot snapshot{name, {}, std::nullopt};
    if (written)
        *written = true;
    if (!LuaIsName(name) || std::strcmp(LuaGetType(name.c_str()), "table") != 0)
        return snapshot;
    snapshot.level = GameCalls::ObjectLevel(name);
    QTemporaryDir scratch;
    if (scratch.isValid()) {
        const std::filesystem::path folder = scratch.path().toStdString();
        {
            const PathRedirect redirect(LevelPath(snapshot.level), folder);
            GameCalls::WriteObjectFile(name);
        }
        std::ifstream file(folder / (name + ".scr"), std::ios::binary);
        std::ostringstream bytes;
        if (file && bytes << file.rdbuf())
            snapshot.text = bytes.str();
    }
    if (!snapshot.text) {
        GSys_Log("Undo: the object %s could not be written to a scratch file\n", name.c_str());
        if (written)
            *written = false;
    }
    return snapshot;
}

bool ObjectSnapshot::Restore() const
{
    if (!text)
        return true;
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return false;
    const std::filesystem::path folder = scratch.path().toStdString();
    // A scratch file that is not whole would bring back part of the object.
    std::ofstream file(folder / (name + ".scr"), std::ios::binary);
    file << *text;
    file.close();
    if (!file)
        return false;
    if (std::strcmp(LuaGetType(name.c_str()), "nil") != 0)
        GameCalls::DeleteObject(name);
    // The reload reads the current level's folder.
    const PathRedirect redirect(LevelPath(GameCalls::LevelName().value_or("")), folder);
    return GameCalls::ReloadObject(name);
}
