#include "editor/level/CObjectOps.h"

#include <QAction>
#include <QFile>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "GSys/Core/GError.h"
#include "GSys/Lua/GLua.h"
#include "editor/model/CEditorHost.h"
#include "editor/widgets/CMessage.h"
#include "editor/dialogs/CObjPropertiesDlg.h"
#include "editor/dialogs/CObjectEditors.h"
#include "editor/level/CObjectMenu.h"
#include "editor/dialogs/CTools.h"
#include "editor/model/CommandIds.h"
#include "editor/model/GameCalls.h"
#include "editor/model/ObjectNames.h"
#include "platform/GameName.h"
#include "platform/GameText.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

const char* const kDeletedFolder = "data/levels/XDeletedObjects";

// A level name that names a folder inside "data/levels/" and nothing else.
bool IsFolderName(const std::string& level)
{
    return !level.empty() && level != "." && level != ".." && level.find_first_of("/\\") == std::string::npos &&
           level.find('\0') == std::string::npos;
}

// Moves the file over any file of that name at `to`: one rename on the same
// file system, else a copy beside the target renamed over it. On failure the
// source stays whole where it was, and so does the old target.
bool MoveReplacing(const fs::path& from, const fs::path& to, std::string& reason)
{
    std::error_code error;
    fs::rename(from, to, error);
    if (!error)
        return true;
    if (error != std::errc::cross_device_link) {
        reason = error.message();
        return false;
    }
    fs::path partial = to;
    partial += ".moving";
    if (fs::copy_file(from, partial, fs::copy_options::overwrite_existing, error) && !error) {
        fs::rename(partial, to, error);
        if (!error) {
            fs::remove(from, error);
            return true;
        }
    }
    reason = error.message();
    fs::remove(partial, error);
    return false;
}

}  // namespace

CObjectOps::CObjectOps(CEditorHost& host) : host_(host)
{
}

void CObjectOps::SetRefresh(std::function<void()> refreshObjects, std::function<void()> adjustScrollBars)
{
    refreshObjects_ = std::move(refreshObjects);
    adjustScrollBars_ = std::move(adjustScrollBars);
}

QWidget* CObjectOps::Window()
{
    return host_.Window();
}

void CObjectOps::RefreshObjects()
{
    if (refreshObjects_)
        refreshObjects_();
}

void CObjectOps::AdjustScrollBars()
{
    if (adjustScrollBars_)
        adjustScrollBars_();
}

void CObjectOps::SetLevelTitle(const std::string& level)
{
    if (levelRenamed_)
        levelRenamed_(level);
    else
        host_.SetLevelTitle(level);
}

bool CObjectOps::Usable(const std::string& name)
{
    if (LuaIsName(name))
        return true;
    // The commands name the object as a variable in their statements.
    CMessage_Show(Window(), "\"" + GameText_ToQt(name) + "\" is not a name a statement can use: nothing was done.");
    return false;
}

void CObjectOps::Run(int id, const std::string& name, From from)
{
    if (!Usable(name))
        return;
    switch (id) {
    case kObjClone:
        Clone(name);
        if (from == From::View)
            GameCalls::RefreshEditor();
        // From the view too: an applied clone that was then cancelled
        // must leave the tree as well.
        RefreshObjects();
        break;
    case kObjDelete: Delete(name); break;
    case kObjFrame: Frame(name); break;
    case kObjScript: Script(name); break;
    case kObjProperties: Properties(name); break;
    case kObjSave: Save(name); break;
    case kObjSaveAsTemplate: SaveAsTemplate(name); break;
    case kObjObjectEditor: ObjectEditor(name); break;
    default: break;
    }
}

std::string CObjectOps::Clone(const std::string& name)
{
    std::string clone = GSys_Format("%s_%lld", name.c_str(), ObjectNames_NextNumber(counter_));
    // A counter that fell behind (a profile lost or edited) must not make
    // the clone overwrite an object that exists already.
    for (int tries = 0; std::string(LuaGetType(clone.c_str())) != "nil" && tries < 1000; ++tries)
        clone = GSys_Format("%s_%lld", name.c_str(), ObjectNames_NextNumber(counter_));
    GameCalls::CloneObject(name, clone);
    Properties(clone, true);
    return clone;
}

std::vector<std::string> CObjectOps::MoveFilesToDeleted(const std::string& level, const std::string& name)
{
    std::vector<std::string> stayed;
    PathResolver& resolver = PathResolver::instance();
    std::error_code error;
    const fs::path deleted = resolver.forWrite(kDeletedFolder);
    fs::create_directories(deleted, error);
    resolver.invalidate();
    const auto folder = resolver.find("data/levels/" + level);
    if (!folder || !fs::is_directory(*folder))
        return stayed;
    // "<name>.*" without regard to case, as the folder was written.
    const std::string stem = GameName_Lower(name);
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(*folder, error)) {
        const std::string file = GameName_Lower(entry.path().filename().string());
        if (entry.is_regular_file(error) && (file == stem || file.rfind(stem + ".", 0) == 0))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        // An older file of that name keeps its own spelling and is replaced.
        const fs::path target = resolver.forWrite(std::string(kDeletedFolder) + "/" + file.filename().string());
        std::string reason;
        if (!MoveReplacing(file, target, reason)) {
            stayed.push_back(file.filename().string() + ": " + reason);
            GSys_Log("Delete: %s stays in its level folder: %s\n", file.string().c_str(), reason.c_str());
        }
        resolver.invalidate();
    }
    return stayed;
}

void CObjectOps::Delete(const std::string& name)
{
    if (CMessage_Ask(Window(), "Remove object files from the level folder?", GameText_ToQt(name))) {
        const std::string level = GameCalls::ObjectLevel(name);
        if (!IsFolderName(level)) {
            CMessage_Show(Window(), "The object's level \"" + GameText_ToQt(level) +
                                        "\" names no level folder: its files stay where they are.");
        } else {
            const std::vector<std::string> stayed = MoveFilesToDeleted(level, name);
            if (!stayed.empty()) {
                QString text = "These files could not be moved to " + QString(kDeletedFolder) +
                               " and stay in the level folder:";
                for (const std::string& file : stayed)
                    text += "\n" + QFile::decodeName(QByteArray::fromStdString(file));
                CMessage_Show(Window(), text);
            }
        }
    }
    GameCalls::DeleteObject(name);
    GameCalls::RefreshEditor();
    // The tree must not keep listing an object the game no longer has.
    RefreshObjects();
}

void CObjectOps::Frame(const std::string& name)
{
    // Stopped as the frame's pause command stops it, its button included.
    if (QAction* pause = host_.Action(ID_GAME_PAUSE))
        pause->trigger();
    GameCalls::CenterOn(name);
}

void CObjectOps::Script(const std::string& name)
{
    const std::string level = GameCalls::ObjectLevel(name);
    CTools_EditFile("tools\\scite.exe Data/Levels/" + level + "/" + name + ".scr");
}

void CObjectOps::Properties(const std::string& name, bool newObject)
{
    CObjPropertiesDlg dialog(*this, name, newObject, false, Window());
    dialog.exec();
}

void CObjectOps::LevelProperties(const std::string& level)
{
    CObjPropertiesDlg dialog(*this, level, false, true, Window());
    dialog.exec();
}

void CObjectOps::Save(const std::string& name)
{
    GameCalls::SaveObject(name);
    GameCalls::EmptyLevel();
}

void CObjectOps::SaveAsTemplate(const std::string& name)
{
    std::error_code error;
    const fs::path directory = fs::current_path(error);
    if (const auto chosen = CTools_TemplatePath(Window())) {
        std::string path = QFile::encodeName(*chosen).toStdString();
        std::replace(path.begin(), path.end(), '\\', '/');
        GameCalls::SaveAsTemplate(path, name);
    }
    if (!directory.empty())
        fs::current_path(directory, error);
    GameCalls::ResetClock();
}

bool CObjectOps::ObjectEditor(const std::string& name)
{
    const bool ok = CObjectEditors_Open(name, Window(), [this] { RefreshObjects(); });
    GameCalls::ResetClock();
    return ok;
}
