#include "editor/CEditor.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

#include "editor/CCacheMonitorDlg.h"
#include "editor/CDataBrowserDlg.h"
#include "editor/CEditBar.h"
#include "editor/CEditorHost.h"
#include "editor/CKRE_EditView.h"
#include "editor/CLevelListDlg.h"
#include "editor/CLuaMonitorDlg.h"
#include "editor/CObjectOps.h"
#include "editor/CObjectsBar.h"
#include "editor/CScriptsBar.h"
#include "editor/CTools.h"
#include "editor/CMessage.h"
#include "editor/CommandIds.h"
#include "editor/GameCalls.h"
#include "platform/GameText.h"

namespace {

const char* const kRecentKey = "Recent/levels";

}  // namespace

CEditor::CEditor(CEditorHost& host)
    : QObject(host.Window()), host_(host), view_(new CKRE_EditView(host.Window())), editBar_(new CEditBar(host)),
      objects_(host)
{
    objectsBar_ = new CObjectsBar(
        [this](int id, const std::string& name) { objects_.Run(id, name, CObjectOps::From::Tree); });
    objects_.SetRefresh([this] { objectsBar_->Refresh(); }, [this] { view_->AdjustScrollBars(); });
    view_->SetObjectCommand(
        [this](int id, const std::string& name) { objects_.Run(id, name, CObjectOps::From::View); });
    host_.SetCentralView(view_);
    host_.AddBar(ID_VIEW_EDIT_BAR, "Edit Toolbar", editBar_, Qt::TopDockWidgetArea);
    host_.AddBar(ID_VIEW_GAME_OBJECTS, "Game Objects", objectsBar_, Qt::LeftDockWidgetArea);
    if (QAction* toggle = host_.Action(ID_VIEW_GAME_OBJECTS))
        toggle->setStatusTip(QString::fromUtf8("Menadżer obiektów"));
    scriptsBar_ = new CScriptsBar({[](const std::string& command) { CTools_EditFile(command); },
                                   [this](const std::string& object) { objects_.Properties(object); },
                                   [this](const std::string& object) { return objects_.ObjectEditor(object); },
                                   [this] { objects_.RefreshObjects(); }});
    host_.AddBar(ID_VIEW_LOGIC_SCRIPTS, "Logic Scripts", scriptsBar_, Qt::RightDockWidgetArea);
    if (QAction* toggle = host_.Action(ID_VIEW_LOGIC_SCRIPTS))
        toggle->setStatusTip(QString::fromUtf8("Menadżer kodu"));
    ConnectCommands();
    FillRecentMenu();
}

void CEditor::ConnectCommands()
{
    const struct {
        int id;
        void (CEditor::*run)();
    } commands[] = {
        {ID_LEVEL_NEW, &CEditor::NewLevel},
        {ID_LEVEL_OPEN, &CEditor::OpenLevel},
        {ID_LEVEL_SAVE, &CEditor::SaveLevel},
        {ID_LEVEL_PROPERTIES, &CEditor::LevelProperties},
        {ID_SCRIPT_MONITOR, &CEditor::ScriptMonitor},
        {ID_CACHE_MONITOR, &CEditor::CacheMonitor},
        {ID_DATA_BROWSER, &CEditor::DataBrowser},
    };
    for (const auto& command : commands)
        if (QAction* action = host_.Action(command.id))
            connect(action, &QAction::triggered, this, [this, run = command.run] { (this->*run)(); });
}

void CEditor::GameStarted()
{
    editBar_->FillColourLists();
    // The script folders can be listed once the game's packs are there.
    scriptsBar_->SelectTab(CScriptsBar::kMain);
    // A game that opens a level of its own at start shows it from the first.
    if (const auto level = GameCalls::LevelName())
        LevelChanged(*level);
}

void CEditor::NewLevel()
{
    GameCalls::NewLevel();
    LevelChanged("Temp_Level");
}

void CEditor::OpenLevel()
{
    CLevelListDlg dialog(leavePortable_, [this](const std::string& level, bool leavePortable) {
        LoadLevel(level, leavePortable);
    }, host_.Window());
    dialog.exec();
    leavePortable_ = dialog.LeavePortable();
}

void CEditor::LoadLevel(const std::string& level, bool leavePortable)
{
    leavePortable_ = leavePortable;
    GameCalls::LoadLevel(level, leavePortable);
    LevelChanged(level);
    Remember(level);
}

void CEditor::SaveLevel()
{
    GameCalls::SaveLevel();
}

void CEditor::LevelProperties()
{
    objects_.LevelProperties(GameCalls::LevelName().value_or(""));
}

void CEditor::LevelChanged(const std::string& title)
{
    host_.SetLevelTitle(title);
    objectsBar_->Refresh();
    view_->AdjustScrollBars();
}

void CEditor::Remember(const std::string& level)
{
    QSettings profile("Tarnwell", "KRE_Edit");
    QStringList levels = profile.value(kRecentKey).toStringList();
    const QString name = QString::fromLatin1(QByteArray::fromStdString(level).toHex());
    levels.removeAll(name);
    levels.prepend(name);
    while (levels.size() > kRecentLevels)
        levels.removeLast();
    profile.setValue(kRecentKey, levels);
    FillRecentMenu();
}

void CEditor::FillRecentMenu()
{
    QMenu* file = host_.FileMenu();
    if (!file)
        return;
    // Above the frame's last entry (Exit), as desktop editors keep it.
    if (!recent_) {
        recent_ = new QMenu("Recent &Levels", file);
        const QList<QAction*> entries = file->actions();
        QAction* last = entries.isEmpty() ? nullptr : entries.back();
        file->insertMenu(last, recent_);
        if (last)
            file->insertSeparator(last);
    }
    recent_->clear();
    // Kept as hexadecimal bytes: level names are the game's bytes, whatever
    // the profile's own encoding.
    const QStringList levels = QSettings("Tarnwell", "KRE_Edit").value(kRecentKey).toStringList();
    int number = 1;
    for (const QString& hex : levels) {
        const std::string level = QByteArray::fromHex(hex.toLatin1()).toStdString();
        QAction* action = recent_->addAction(QString("&%1 ").arg(number++) + GameText_ToQt(level));
        connect(action, &QAction::triggered, this, [this, level] { LoadLevel(level, leavePortable_); });
    }
    recent_->setEnabled(!levels.isEmpty());
}

void CEditor::ScriptMonitor()
{
    if (!luaMonitor_)
        luaMonitor_ = new CLuaMonitorDlg(host_.Window());
    luaMonitor_->Open();
}

void CEditor::CacheMonitor()
{
    if (!cacheMonitor_)
        cacheMonitor_ = new CCacheMonitorDlg(host_.Window());
    cacheMonitor_->Open();
}

void CEditor::DataBrowser()
{
    if (!dataBrowser_)
        dataBrowser_ = new CDataBrowserDlg(CDataBrowserDlg::kGraphics, "", host_.Window());
    dataBrowser_->show();
    dataBrowser_->raise();
}
