#include "editor/level/CObjectOps.h"

#include <QAction>
#include <QFile>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "GSys/Core/GError.h"
#include "GSys/Lua/GLua.h"
#include "editor/dialogs/CObjPropertiesDlg.h"
#include "editor/dialogs/CObjectEditors.h"
#include "editor/dialogs/CTools.h"
#include "editor/level/CObjectMenu.h"
#include "editor/model/CEditorHost.h"
#include "editor/model/CommandIds.h"
#include "editor/model/DeletedObjects.h"
#include "editor/model/GameCalls.h"
#include "editor/model/ObjectNames.h"
#include "editor/model/ObjectStep.h"
#include "editor/widgets/CMessage.h"
#include "platform/GameName.h"
#include "platform/GameText.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;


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
    ObjectStep step("Clone " + GameText_ToQt(name), clone);
    GameCalls::CloneObject(name, clone);
    if (placeNew_ && GameCalls::GlobalExists(clone))
        placeNew_(clone, name);
    clone = Properties(clone, true);
    step.Finish(clone);
    return clone;
}

void CObjectOps::Delete(const std::string& name)
{
    // Cancel (and Escape) leave the object as it is.
    const CMessageChoice files = CMessage_Choose(Window(), "Remove object files from the level folder?", "&Yes",
                                                 "&No", "&Cancel", GameText_ToQt(name));
    if (files == CMessageChoice::Neither)
        return;
    ObjectStep step("Delete " + GameText_ToQt(name), name);
    if (files == CMessageChoice::First) {
        const std::string level = GameCalls::ObjectLevel(name);
        if (!DeletedObjects::IsFolderName(level)) {
            CMessage_Show(Window(), "The object's level \"" + GameText_ToQt(level) +
                                        "\" names no level folder: its files stay where they are.");
        } else {
            DeletedObjects::Result result = DeletedObjects::MoveIn(level, name);
            step.SetMoved(std::move(result.moved));
            if (!result.stayed.empty()) {
                QString text = "These files could not be moved to " + QString(DeletedObjects::kFolder) +
                               " and stay in the level folder:";
                for (const std::string& file : result.stayed)
                    text += "\n" + QFile::decodeName(QByteArray::fromStdString(file));
                CMessage_Show(Window(), text);
            }
        }
    }
    GameCalls::DeleteObject(name);
    GameCalls::RefreshEditor();
    step.Finish(name);
    // The tree must not keep listing an object the game no longer has.
    RefreshObjects();
}

void CObjectOps::Frame(const std::string& name)
{
    // Stopped as the frame's pause command stops it, its button included.
    if (QAction* pause = host_.Action(ID_GAME_PAUSE))
        pause->trigger();
    GameCalls::CenterOn(name);
    // The pause is a side effect of framing; say so, or the game looks frozen.
    host_.ShowStatus(QString("The game is paused to frame %1; Run goes on.").arg(GameText_ToQt(name)));
}

void CObjectOps::Script(const std::string& name)
{
    const std::string level = GameCalls::ObjectLevel(name);
    CTools_EditFile("Data/Levels/" + level + "/" + name + ".scr");
}

bool CObjectOps::RunAsOneStep(QDialog& dialog, const QString& text)
{
    if (beginDialog_)
        beginDialog_(text);
    const bool kept = dialog.exec() == QDialog::Accepted;
    if (endDialog_)
        endDialog_(kept);
    return kept;
}

std::string CObjectOps::Properties(const std::string& name, bool newObject)
{
    CObjPropertiesDlg dialog(*this, name, newObject, false, Window());
    // A new object's Cancel deletes it, which is its own step.
    if (newObject) {
        dialog.exec();
        return dialog.ObjectName();
    }
    // Cancelled, a rename is taken back with the rest.
    return RunAsOneStep(dialog, "Properties of " + GameText_ToQt(name)) ? dialog.ObjectName() : name;
}

void CObjectOps::LevelProperties(const std::string& level)
{
    CObjPropertiesDlg dialog(*this, level, false, true, Window());
    RunAsOneStep(dialog, "Properties of " + GameText_ToQt(level));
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
