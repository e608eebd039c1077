#include "editor/CEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDockWidget>
#include <QLocale>
#include <QMenu>
#include <QSettings>
#include <QStringList>
#include <QUndoView>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "GSys/Core/GNumber.h"
#include "GSys/World/GMap.h"
#include "editor/CScripts.h"
#include "editor/dialogs/CCacheMonitorDlg.h"
#include "editor/dialogs/CDataBrowserDlg.h"
#include "editor/dialogs/CLevelListDlg.h"
#include "editor/dialogs/CLuaMonitorDlg.h"
#include "editor/dialogs/CTools.h"
#include "editor/level/CEditBar.h"
#include "editor/level/CKRE_EditView.h"
#include "editor/level/CObjectOps.h"
#include "editor/level/CObjectsBar.h"
#include "editor/level/CScriptsBar.h"
#include "editor/model/CEditorHost.h"
#include "editor/model/CommandIds.h"
#include "editor/model/FolderStamps.h"
#include "editor/model/GameCalls.h"
#include "editor/model/LevelAutosave.h"
#include "editor/model/LevelHistory.h"
#include "editor/widgets/CFocusReturn.h"
#include "editor/widgets/CMessage.h"
#include "platform/GameText.h"
#include "platform/PathResolver.h"

namespace {

namespace fs = std::filesystem;

const char* const kRecentKey = "Recent/levels";
const char* const kAnimateKey = "Editor/animateLevel";
constexpr int kAutosaveMs = 2 * 60 * 1000;
// A save that failed names at most this many files; a full disk may fail thousands.
constexpr std::size_t kFailuresNamed = 10;

// What a failed save did not write, one file a line.
QString FailedFiles(const GameCalls::SaveOutcome& outcome)
{
    QStringList lines;
    for (std::size_t i = 0; i < outcome.failedFiles.size() && i < kFailuresNamed; ++i)
        lines << GameText_ToQt(outcome.failedFiles[i].path) + ": " +
                     QString::fromLocal8Bit(outcome.failedFiles[i].reason.c_str());
    if (outcome.failedFiles.size() > kFailuresNamed)
        lines << QString("and %1 more").arg(outcome.failedFiles.size() - kFailuresNamed);
    if (lines.isEmpty())
        lines << "The game's save stopped or answered that not all was written (see gsys.log).";
    return lines.join("\n");
}

}  // namespace

CEditor::CEditor(CEditorHost& host)
    : QObject(host.Window()), host_(host), view_(new CKRE_EditView(host.Window())), editBar_(new CEditBar(host)),
      objects_(host)
{
    objectsBar_ = new CObjectsBar(
        [this](int id, const std::string& name) { objects_.Run(id, name, CObjectOps::From::Tree); });
    objects_.SetRefresh([this] { objectsBar_->Refresh(); }, [this] { view_->AdjustScrollBars(); });
    objects_.SetPlaceNew([this](const std::string& object, const std::string& original) { PlaceNew(object, original); });
    objects_.SetLevelRenamed([this](const std::string& level) {
        LevelAutosave::Rename(level_, level);
        level_ = level;
        ShowTitle();
    });
    view_->SetObjectCommand(
        [this](int id, const std::string& name) { objects_.Run(id, name, CObjectOps::From::View); });
    host_.SetCentralView(view_);
    host_.AddBar(ID_VIEW_EDIT_BAR, "Edit Toolbar", editBar_, Qt::TopDockWidgetArea);
    host_.AddBar(ID_VIEW_GAME_OBJECTS, "Game Objects", objectsBar_, Qt::LeftDockWidgetArea);
    if (QAction* toggle = host_.Action(ID_VIEW_GAME_OBJECTS))
        toggle->setStatusTip(QString::fromUtf8("Menadżer obiektów"));
    scriptsBar_ = new CScriptsBar({[](const std::string& gamePath) { CTools_EditFile(gamePath); },
                                   [this](const std::string& object) { return objects_.Properties(object); },
                                   [this](const std::string& object) { return objects_.ObjectEditor(object); },
                                   [this] { objects_.RefreshObjects(); },
                                   [this](const std::string& object) { PlaceNew(object); }});
    host_.AddBar(ID_VIEW_LOGIC_SCRIPTS, "Logic Scripts", scriptsBar_, Qt::RightDockWidgetArea);
    if (QAction* toggle = host_.Action(ID_VIEW_LOGIC_SCRIPTS))
        toggle->setStatusTip(QString::fromUtf8("Menadżer kodu"));
    history_ = new LevelHistory(this);
    objects_.SetDialogSteps([this](const QString& text) { history_->BeginGroup(text); },
                            [this](bool keep) { history_->EndGroup(keep); });
    scripts_ = new CScripts(host_);
    new CFocusReturn(this);
    ConnectCommands();
    AddViewCommands();
    AddAnimateSetting();
    ConnectHistory();
    ShowModesAtOnce();
    FillRecentMenu();
}

void CEditor::ShowModesAtOnce()
{
    // Connected after the edit bar's own statements: the place line reads
    // the modes the game has after the switch, not at the next mouse move.
    for (QCheckBox* box : {editBar_->objects, editBar_->areas, editBar_->map})
        connect(box, &QCheckBox::clicked, this, [this] { host_.ShowPlace(PlaceAt(hovered_)); });
}

void CEditor::ConnectCommands()
{
    const struct {
        int id;
        void (CEditor::*run)();
    } commands[] = {
        {ID_LEVEL_NEW, &CEditor::NewLevel},
        {ID_LEVEL_OPEN, &CEditor::OpenLevel},
        {ID_LEVEL_PROPERTIES, &CEditor::LevelProperties},
        {ID_SCRIPT_MONITOR, &CEditor::ScriptMonitor},
        {ID_CACHE_MONITOR, &CEditor::CacheMonitor},
        {ID_DATA_BROWSER, &CEditor::DataBrowser},
    };
    for (const auto& command : commands)
        if (QAction* action = host_.Action(command.id))
            connect(action, &QAction::triggered, this, [this, run = command.run] { (this->*run)(); });
    if (QAction* save = host_.Action(ID_LEVEL_SAVE))
        connect(save, &QAction::triggered, this, [this] { SaveLevel(); });
}

void CEditor::AddViewCommands()
{
    // The level view's zoom, in the View menu and on its keys.
    const struct {
        const char* text;
        QKeySequence keys;
        std::function<void()> run;
    } zooms[] = {
        {"Zoom &In", QKeySequence::ZoomIn, [this] { view_->ZoomIn(); }},
        {"Zoom &Out", QKeySequence::ZoomOut, [this] { view_->ZoomOut(); }},
        {"&Actual Size", QKeySequence("Ctrl+0"), [this] { view_->SetZoom(1); }},
        {"&Fit", QKeySequence(), [this] { view_->SetZoom(0); }},
    };
    QMenu* viewMenu = host_.HostMenu(CEditorHost::Menu::View);
    if (viewMenu)
        viewMenu->addSeparator();
    for (const auto& zoom : zooms) {
        auto* action = new QAction(zoom.text, host_.Window());
        action->setShortcut(zoom.keys);
        connect(action, &QAction::triggered, this, zoom.run);
        host_.Window()->addAction(action);
        if (viewMenu)
            viewMenu->addAction(action);
    }
    view_->SetZoomHook([this](double) { host_.ShowPlace(PlaceAt(hovered_)); });
    QMenu* editMenu = host_.HostMenu(CEditorHost::Menu::Edit);
    if (editMenu)
        editMenu->addSeparator();
    for (QAction* mode : editBar_->ModeActions()) {
        host_.Window()->addAction(mode);
        if (editMenu)
            editMenu->addAction(mode);
    }
}

void CEditor::AddAnimateSetting()
{
    auto* animate = new QAction("&Animate the level while editing", host_.Window());
    animate->setCheckable(true);
    animate->setChecked(QSettings("Tarnwell", "KRE_Edit").value(kAnimateKey, false).toBool());
    animate->setStatusTip("A level that comes into the editor keeps moving instead of being paused");
    connect(animate, &QAction::toggled, this,
            [](bool on) { QSettings("Tarnwell", "KRE_Edit").setValue(kAnimateKey, on); });
    if (QMenu* editMenu = host_.HostMenu(CEditorHost::Menu::Edit))
        editMenu->addAction(animate);
    if (QAction* run = host_.Action(ID_GAME_RUN))
        connect(run, &QAction::triggered, this, [this] {
            animated_ = true;
            heldStill_ = false;
        });
    if (QAction* pause = host_.Action(ID_GAME_PAUSE))
        connect(pause, &QAction::triggered, this, [this] { heldStill_ = false; });
    // Going to play a level the editor held still plays it; a pause the
    // designer chose stays.
    if (QAction* play = host_.Action(ID_FULL_SCREEN))
        connect(play, &QAction::triggered, this, [this] {
            QAction* run = host_.Action(ID_GAME_RUN);
            if (std::exchange(heldStill_, false) && run)
                run->trigger();
        });
}

void CEditor::HoldStill()
{
    if (QSettings("Tarnwell", "KRE_Edit").value(kAnimateKey, false).toBool())
        return;
    // The frame's own Pause: its check marks and statement stay one.
    if (QAction* pause = host_.Action(ID_GAME_PAUSE))
        pause->trigger();
    heldStill_ = true;
    host_.ShowStatus("Paused: Run (F8) animates the level");
}

void CEditor::ConnectHistory()
{
    view_->SetStrokeHooks(
        [this] {
            const GameCalls::LevelArea area = GameCalls::ReadLevelArea();
            strokeReleased_ = false;
            history_->BeginStroke(QPointF(area.x + hovered_.x(), area.y + hovered_.y()));
        },
        [this] { strokeReleased_ = history_->Stroking(); });
    view_->SetChosenHook([this](const std::string& name) { objectsBar_->Select(name); });
    view_->SetHoverHook([this](QPoint frame) {
        hovered_ = frame;
        host_.ShowPlace(PlaceAt(frame));
    });
    autosave_.setInterval(kAutosaveMs);
    connect(&autosave_, &QTimer::timeout, this, [this] { Autosave(); });
    autosave_.start();
    QUndoStack& stack = history_->Stack();
    connect(&stack, &QUndoStack::cleanChanged, this, [this] { ShowTitle(); });
    connect(&stack, &QUndoStack::indexChanged, this, [this](int index) { StepsTaken(index); });
    shownIndex_ = stack.index();
    history_->SetLevelRenamed([this](const std::string& level) {
        LevelAutosave::Rename(level_, level);
        level_ = level;
        ShowTitle();
    });
    editBar_->mapSaved = [this] { history_->MarkMapSaved(); };
    QAction* undo = host_.Action(ID_EDIT_UNDO);
    QAction* redo = host_.Action(ID_EDIT_REDO);
    if (undo) {
        connect(undo, &QAction::triggered, this, [this] { Undo(); });
        connect(&stack, &QUndoStack::undoTextChanged, undo,
                [undo](const QString& text) { undo->setText(text.isEmpty() ? "&Undo" : "&Undo " + text); });
        connect(&stack, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
        undo->setEnabled(false);
    }
    if (redo) {
        connect(redo, &QAction::triggered, this, [this] { Redo(); });
        connect(&stack, &QUndoStack::redoTextChanged, redo,
                [redo](const QString& text) { redo->setText(text.isEmpty() ? "&Redo" : "&Redo " + text); });
        connect(&stack, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
        redo->setEnabled(false);
    }
    auto* history = new QUndoView(&stack);
    history->setEmptyLabel("<opened>");
    host_.AddBar(ID_VIEW_UNDO_HISTORY, "Undo History", history, Qt::RightDockWidgetArea);
    // Shown from the View menu when wanted.
    if (auto* dock = qobject_cast<QDockWidget*>(history->parentWidget()))
        dock->hide();
}

void CEditor::StepsTaken(int index)
{
    // Undo, redo or a click in the history: the objects tree follows steps
    // that made, removed or renamed objects.
    const QUndoStack& stack = history_->Stack();
    bool objectsChanged = false;
    for (int i = std::min(index, shownIndex_); i < std::max(index, shownIndex_); ++i)
        if (const auto* step = dynamic_cast<const EditCommand*>(stack.command(i)))
            objectsChanged = objectsChanged || step->ChangesObjects();
    shownIndex_ = index;
    if (objectsChanged)
        objects_.RefreshObjects();
}

void CEditor::Undo()
{
    history_->EndStroke();
    history_->Stack().undo();
}

void CEditor::Redo()
{
    history_->EndStroke();
    history_->Stack().redo();
}

bool CEditor::MaySetLevelAside()
{
    history_->EndStroke();
    if (!history_->Modified())
        return true;
    switch (CMessage_AskSave(host_.Window(), "Save changes to level '" + GameText_ToQt(level_) + "'?")) {
    case CMessageAnswer::Save: return SaveLevel();
    case CMessageAnswer::Discard: LevelAutosave::Remove(level_); return true;
    case CMessageAnswer::Cancel: return false;
    }
    return false;
}

void CEditor::Autosave()
{
    history_->EndStroke();
    if (!history_->Modified())
        return;
    const GameCalls::SaveOutcome outcome = LevelAutosave::Write(level_, saved_);
    host_.ShowStatus(outcome.saved ? "Autosaved " + GameText_ToQt(level_)
                                   : "Save failed: the autosave of " + GameText_ToQt(level_) + ": " +
                                         FailedFiles(outcome).replace('\n', "; "));
}

void CEditor::PlaceNew(const std::string& object, const std::string& original)
{
    const GameCalls::LevelArea area = GameCalls::ReadLevelArea();
    const QPoint centre = view_->VisibleCentre();
    GCell looked{GMap::ToCell(area.x + centre.x()), GMap::ToCell(area.y + centre.y())};
    // Cells other objects stand on: new objects are not stacked on one spot.
    std::set<std::pair<int, int>> taken;
    for (const GameCalls::ObjectPlace& place : GameCalls::ObjectPlaces()) {
        if (place.name == object)
            continue;
        const GCell cell{GMap::ToCell(GSys_ToInt(std::floor(place.x))), GMap::ToCell(GSys_ToInt(std::floor(place.y)))};
        taken.emplace(cell.x, cell.y);
        if (place.name == original)
            looked = cell;
    }
    auto ground = GMap::Instance().NearestWalkable(looked, [&taken](GCell cell) { return !taken.count({cell.x, cell.y}); });
    if (!ground)
        ground = GMap::Instance().NearestWalkable(looked);
    if (ground)
        GameCalls::PlaceObject(object, ground->x * GMap::kCellSize + GMap::kCellSize / 2,
                               ground->y * GMap::kCellSize + GMap::kCellSize / 2);
    GameCalls::SelectObject(object);
    GameCalls::DrawLevel();
}

void CEditor::FrameShown()
{
    if (std::exchange(strokeReleased_, false))
        history_->EndStroke();
}

QString CEditor::PlaceAt(QPoint frame) const
{
    const GameCalls::LevelArea area = GameCalls::ReadLevelArea();
    const int x = area.x + frame.x(), y = area.y + frame.y();
    const int column = GMap::ToCell(x), row = GMap::ToCell(y);
    QString place = QString("%1, %2").arg(x).arg(y);
    if (GMap::Instance().Inside(column, row))
        place += QString("  cell %1, %2: %3").arg(column).arg(row).arg(GMap::Instance().Get(column, row));
    const GameCalls::EditModes modes = GameCalls::CurrentEditModes();
    QStringList editing;
    for (const auto& [on, name] : {std::pair{modes.objects, "Objects"}, {modes.areas, "Areas"}, {modes.map, "Map"}})
        if (on)
            editing << name;
    place += "  " + (editing.isEmpty() ? QString("Play") : editing.join(" + "));
    const std::string selected = objectsBar_->Selected();
    if (!selected.empty() && LuaIsName(selected))
        place += "  " + GameText_ToQt(selected) + " (" + GameText_ToQt(GameCalls::ObjectClass(selected)) + ")";
    return place + QString("  %1 %").arg(qRound(view_->Zoom() * 100));
}

std::optional<std::string> CEditor::AskToRestore(const std::string& level)
{
    offered_ = level;
    const auto autosaved = LevelAutosave::Newest(level);
    if (!autosaved)
        return std::nullopt;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(autosaved->time).time_since_epoch());
    const QString when = QLocale().toString(QDateTime::fromSecsSinceEpoch(seconds.count()), QLocale::ShortFormat);
    const QString renamed = autosaved->name == level ? QString() : " (as " + GameText_ToQt(autosaved->name) + ")";
    switch (CMessage_Choose(host_.Window(), "Restore unsaved changes from " + when + renamed + "?", "&Restore",
                            "&Discard", "&Not Now")) {
    case CMessageChoice::First: return autosaved->name;
    case CMessageChoice::Second: LevelAutosave::Remove(autosaved->name); return std::nullopt;
    case CMessageChoice::Neither: return std::nullopt;
    }
    return std::nullopt;
}

void CEditor::Shown()
{
    const bool ran = GameCalls::WorldAnimated();
    HoldStill();
    TakeShownLevel();
    // The level comes in as the game, played meanwhile, left it.
    animated_ = animated_ || ran;
}

void CEditor::TakeShownLevel()
{
    const auto level = GameCalls::LevelName();
    if (!level || *level == offered_ || history_->Modified())
        return;
    if (*level != level_)
        LevelChanged(*level);
    if (const auto restore = AskToRestore(*level)) {
        LevelAutosave::Load(*restore, leavePortable_);
        LevelChanged(*restore);
        saved_ = *level;
        history_->Stack().resetClean();
    }
}

void CEditor::GameStarted()
{
    editBar_->FillColourLists();
    // The script folders can be listed once the game's packs are there.
    scriptsBar_->SelectTab(CScriptsBar::kMain);
    scripts_->GameStarted();
    // A game that opens a level of its own at start shows it from the first.
    if (const auto level = GameCalls::LevelName())
        LevelChanged(*level);
}

bool CEditor::MayClose()
{
    return scripts_->MayClose() && MaySetLevelAside();
}

void CEditor::NewLevel()
{
    if (!MaySetLevelAside())
        return;
    GameCalls::NewLevel();
    LevelChanged("Temp_Level");
    offered_ = "Temp_Level";
    HoldStill();
}

void CEditor::OpenLevel()
{
    CLevelListDlg dialog(leavePortable_, [this](const std::string& level, bool leavePortable) {
        LoadLevel(level, leavePortable);
    }, host_.Window(), GameCalls::LevelName().value_or(level_));
    dialog.exec();
    leavePortable_ = dialog.LeavePortable();
}

void CEditor::LoadLevel(const std::string& level, bool leavePortable)
{
    if (!MaySetLevelAside())
        return;
    leavePortable_ = leavePortable;
    const auto restore = AskToRestore(level);
    if (restore)
        LevelAutosave::Load(*restore, leavePortable);
    else
        GameCalls::LoadLevel(level, leavePortable);
    LevelChanged(restore.value_or(level));
    // The restored edits are unsaved edits of the level, which keeps its
    // name on disk until it is saved.
    if (restore) {
        saved_ = level;
        history_->Stack().resetClean();
    }
    Remember(level);
    HoldStill();
}

bool CEditor::SaveLevel()
{
    history_->EndStroke();
    const std::string level = GameCalls::LevelName().value_or(level_);
    const std::string folder = "data/levels/" + level;
    const FolderStamps before = FolderStamps::Of(folder);
    const GameCalls::SaveOutcome outcome = GameCalls::SaveLevel();
    if (!outcome.saved) {
        host_.ShowStatus("Save failed");
        CMessage_Show(host_.Window(), "The level " + GameText_ToQt(level) + " was not saved:\n" + FailedFiles(outcome) +
                                          "\nA file that failed is as it was before; the level stays unsaved.");
        return false;
    }
    history_->MarkSaved();
    LevelAutosave::Remove(level);
    saved_ = level;
    const int changed = static_cast<int>(FolderStamps::Of(folder).ChangedSince(before).size());
    // The world ran since the level came in: the places the game gave its
    // characters went into the files too, and the designer learns it.
    const QString moved = animated_ || GameCalls::WorldAnimated()
                              ? QString::fromUtf8(" — positions as the running game left them")
                              : QString();
    animated_ = false;
    host_.ShowStatus(
        QString("Saved %1 (%2 %3)").arg(GameText_ToQt(level)).arg(changed).arg(changed == 1 ? "file" : "files") + moved);
    return true;
}

void CEditor::LevelProperties()
{
    objects_.LevelProperties(GameCalls::LevelName().value_or(""));
}

void CEditor::LevelChanged(const std::string& title)
{
    strokeReleased_ = false;
    animated_ = false;
    history_->Reset();
    level_ = title;
    saved_ = title;
    ShowTitle();
    objectsBar_->Refresh();
    view_->AdjustScrollBars();
}

void CEditor::ShowTitle()
{
    host_.SetLevelTitle(history_->Modified() ? level_ + "*" : level_);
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
    QMenu* file = host_.HostMenu(CEditorHost::Menu::File);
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
