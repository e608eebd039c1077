#include "editor/CScripts.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <filesystem>

#include "GSys/Core/GError.h"
#include "editor/dialogs/CTools.h"
#include "editor/model/CEditorHost.h"
#include "editor/model/ScriptFile.h"
#include "editor/model/ScriptReload.h"
#include "editor/widgets/CScriptEditor.h"
#include "platform/GameText.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

const char* const kLiveReloadKey = "Scripts/LiveReload";

// The folder of the game's scripts, which the game itself never writes;
// of a level's folders only the files a designer opened are watched.
const char* const kScriptFolder = "Logic";

}  // namespace

CScripts::CScripts(CEditorHost& host)
    : QObject(host.Window()), host_(host), watcher_([this](const QString& path) { Reload(path); }, this)
{
    CTools_SetScriptDesk(this);
    GErrorReporter::Instance().SetWatch([this](const std::string& message) { ErrorReported(message); });
    AddCommands();
}

CScripts::~CScripts()
{
    GErrorReporter::Instance().SetWatch(nullptr);
    CTools_SetScriptDesk(nullptr);
}

void CScripts::AddCommands()
{
    QMenu* utils = host_.HostMenu(CEditorHost::Menu::Utils);
    auto add = [this, utils](const char* text, auto run) {
        auto* action = new QAction(text, host_.Window());
        connect(action, &QAction::triggered, this, run);
        host_.Window()->addAction(action);
        if (utils)
            utils->addAction(action);
        return action;
    };
    if (utils)
        utils->addSeparator();
    add("Script &Editor", [this] { ShowEditor(); });
    goToError_ = add("Go to Script E&rror", [this] { GoToError(); });
    goToError_->setShortcut(QKeySequence("Ctrl+Shift+E"));
    goToError_->setEnabled(false);
    builtInFirst_ = add("B&uilt-in Script Editor First", [](bool on) { CTools_SetPreferBuiltInEditor(on); });
    builtInFirst_->setCheckable(true);
    builtInFirst_->setChecked(CTools_PreferBuiltInEditor());
    liveReload_ = add("&Live Reload of Scripts", [this](bool on) {
        watcher_.SetEnabled(on);
        QSettings("Tarnwell", "KRE_Edit").setValue(kLiveReloadKey, on);
    });
    liveReload_->setCheckable(true);
    liveReload_->setToolTip("A saved script is taken by the running game at once");
    liveReload_->setChecked(QSettings("Tarnwell", "KRE_Edit").value(kLiveReloadKey, true).toBool());
    watcher_.SetEnabled(liveReload_->isChecked());
}

void CScripts::GameStarted()
{
    if (const auto found = PathResolver::instance().find(kScriptFolder); found && fs::is_directory(*found))
        watcher_.Watch(QString::fromStdString(fs::absolute(*found).string()));
}

CScriptEditor& CScripts::Editor()
{
    if (!editor_) {
        editor_ = new CScriptEditor(host_.Window());
        editor_->setWindowFlag(Qt::Window);
        connect(editor_, &CScriptEditor::saved, this, [this](const QString& path) { watcher_.Saved(path); });
    }
    return *editor_;
}

bool CScripts::Open(const QString& path, int line)
{
    // An object's script before its first save is written on the first save here.
    const bool opened = QFileInfo::exists(path) ? Editor().Open(path, line) : Editor().Create(path);
    if (opened)
        ShowEditor();
    return opened;
}

void CScripts::ShowEditor()
{
    Editor().show();
    Editor().raise();
    Editor().activateWindow();
}

bool CScripts::MayClose()
{
    return !editor_ || editor_->MayClose();
}

void CScripts::KeepUnsaved()
{
    if (!editor_)
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           "/Tarnwell/KRE_Edit/unsaved-scripts";
    for (const QString& kept : editor_->KeepUnsaved(folder))
        GErrorReporter::Instance().Log("An unsaved script was kept as " + kept.toStdString() + "\n");
}

void CScripts::Reload(const QString& path)
{
    std::error_code error;
    const fs::path inTree = fs::relative(path.toStdString(), fs::current_path(), error);
    if (error || inTree.empty() || *inTree.begin() == "..")
        return;
    const QString name = QString::fromStdString(inTree.generic_string());
    if (ScriptReload_Waits(inTree.string())) {
        host_.ShowStatus("Saved " + name + ": its level is not open, so the game takes it when the level loads.");
        return;
    }
    const std::string said = ScriptReload_Run(inTree.string());
    host_.ShowOutput("Reloaded " + name + "\n" + GameText_ToQt(said));
    host_.ShowStatus(said.empty() ? "Reloaded " + name : "Reloaded " + name + ": see the console");
}

void CScripts::ErrorReported(const std::string& message)
{
    const std::optional<ScriptErrorPlace> place = ScriptErrorPlace_Find(message);
    if (!place)
        return;
    lastError_ = place;
    goToError_->setEnabled(true);
    const QString file = GameText_ToQt(place->file);
    if (editor_ && editor_->isVisible())
        editor_->OfferJump(file, place->line, GameText_ToQt(message));
    host_.ShowStatus(QString("Script error in %1, line %2: Utils, Go to Script Error (Ctrl+Shift+E) opens it.")
                         .arg(file)
                         .arg(place->line));
}

void CScripts::GoToError()
{
    if (!lastError_)
        return;
    const ScriptFile file = ScriptFile_Locate(lastError_->file);
    Open(QString::fromStdString(file.path.string()), lastError_->line);
}
