#include "shell/CMainFrame.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <algorithm>
#include <cstring>

#include "GSys/Core/GError.h"
#include "GSys/Lua/GHost.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Pictures/GDisplay.h"
#include "editor/dialogs/CSpriteBuilderDlg.h"
#include "editor/dialogs/CTools.h"
#include "editor/level/CKRE_EditView.h"
#include "editor/widgets/CConsoleBar.h"
#include "editor/widgets/CMessage.h"
#include "platform/GameText.h"
#include "platform/PathResolver.h"
#include "platform/ToolLauncher.h"

namespace {

constexpr const char* kCredits = "by the Tarnwell team";

bool IsFunction(const char* name)
{
    return std::strcmp(LuaGetType(name), "function") == 0;
}

// A statement run on the designer's command: its error is logged but cannot
// trip the error brake and close the program.
void RunCommand(const std::string& statement)
{
    const GBrakeScope command(GBrakeScope::Exempt);
    LuaDoString("%s", statement.c_str());
}

}  // namespace

CMainFrame::CMainFrame(bool windowed) : windowed_(windowed)
{
    AddCommands();
    AddHistoryIcons();
    AddToolBars();
    AddMenus();
    AddBars();
    statusBar()->showMessage("Ready");
    place_ = new QLabel(this);
    statusBar()->addPermanentWidget(place_);
    SetLevelTitle("Temp_Level");
}

CMainFrame::~CMainFrame()
{
    for (const QPointer<CFullScreenWindow>& window : windows_)
        delete window;
}

QAction* CMainFrame::Action(int id) const
{
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

QAction* CMainFrame::AddCommand(int id, const QString& text, const char* prompt, const QKeySequence& keys)
{
    auto* action = new QAction(text, this);
    action->setStatusTip(QString::fromUtf8(prompt));
    action->setShortcut(keys);
    actions_[id] = action;
    return action;
}

void CMainFrame::AddCommands()
{
    // Tool bar buttons and menu items share their actions, as they share
    // their command ids.
    const struct {
        int id;
        const char* text;
        const char* prompt;
        QKeySequence keys;
    } commands[] = {
        {ID_LEVEL_NEW, "&New Level", "Nowy etap", QKeySequence("Ctrl+N")},
        {ID_LEVEL_OPEN, "&Open Level...", "Ładuj etap", QKeySequence("Ctrl+O")},
        {ID_LEVEL_SAVE, "&Save Level", "Zapisz etap", QKeySequence("Ctrl+S")},
        {ID_EDIT_UNDO, "&Undo", "Undo the last edit of the level", QKeySequence::Undo},
        {ID_EDIT_REDO, "&Redo", "Redo the edit undone last", QKeySequence("Ctrl+Shift+Z")},
        {ID_LEVEL_PROPERTIES, "&Level Properities", "Własciwości etapu", {}},
        {ID_FULL_SCREEN, "&Full Screen", "", {}},
        {ID_APP_ABOUT, "&About KRE_Edit...", "", {}},
        {ID_APP_EXIT, "E&xit", "", QKeySequence::Quit},
        {ID_DATA_BROWSER, "&Data Browser", "Przeglądarka zasobów", {}},
        {ID_DIALOG_EDITOR, "&Dialog Editor", "", {}},
        {ID_CACHE_MONITOR, "&Cache Monitor", "Monitor Cache'a", {}},
        {ID_SCRIPT_MONITOR, "&Script Monitor", "Monitor maszyny skryptowej", {}},
        {ID_SPRITE_BUILDER, "Sprite &Builder", "", {}},
        {ID_GAME_RUN, "&Run", "", QKeySequence(Qt::Key_F8)},
        {ID_GAME_PAUSE, "&Pause", "", {}},
        {ID_GAME_RELOAD, "R&eload", "", {}},
    };
    for (const auto& command : commands)
        AddCommand(command.id, command.text, command.prompt, command.keys);

    Action(ID_EDIT_REDO)->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
    connect(Action(ID_FULL_SCREEN), &QAction::triggered, [this] { CreateFullScreenWindow(true); });
    connect(Action(ID_APP_EXIT), &QAction::triggered, [this] { RequestClose(); });
    connect(Action(ID_APP_ABOUT), &QAction::triggered, [this] {
        QMessageBox::about(this, "About KRE_Edit",
                           QString("KRE Editor ver. %1\n%2").arg(KRE_VERSION, QString::fromUtf8(kCredits)));
    });
    connect(Action(ID_DIALOG_EDITOR), &QAction::triggered, [this] { StartDialogEditor(); });
    connect(Action(ID_SPRITE_BUILDER), &QAction::triggered, [this] { CSpriteBuilderDlg::OpenOrLaunch(this); });
    QAction* run = Action(ID_GAME_RUN);
    QAction* pause = Action(ID_GAME_PAUSE);
    auto* group = new QActionGroup(this);
    for (QAction* action : {run, pause}) {
        action->setCheckable(true);
        group->addAction(action);
    }
    run->setChecked(true);
    connect(run, &QAction::triggered, [this] { SetRunning(true); });
    connect(pause, &QAction::triggered, [this] { SetRunning(false); });
    connect(Action(ID_GAME_RELOAD), &QAction::triggered, [] { RunCommand("Game:Reload()"); });
}

void CMainFrame::AddHistoryIcons()
{
    // With an icon the tool buttons show no text: they keep one width
    // whatever step the action's text names, and the step is in the tool tip.
    const struct {
        int id;
        const char* theme;
        QStyle::StandardPixmap fallback;
    } icons[] = {{ID_EDIT_UNDO, "edit-undo", QStyle::SP_ArrowBack},
                 {ID_EDIT_REDO, "edit-redo", QStyle::SP_ArrowForward}};
    for (const auto& icon : icons)
        Action(icon.id)->setIcon(QIcon::fromTheme(icon.theme, style()->standardIcon(icon.fallback)));
}

void CMainFrame::AddToolBars()
{
    const struct {
        const char* name;
        std::initializer_list<int> ids;
    } bars[] = {
        {"128", {ID_LEVEL_NEW, ID_LEVEL_OPEN, ID_LEVEL_SAVE, ID_EDIT_UNDO, ID_EDIT_REDO, ID_LEVEL_PROPERTIES,
                 ID_FULL_SCREEN, ID_APP_ABOUT}},
        {"148", {ID_DATA_BROWSER, ID_DIALOG_EDITOR, ID_CACHE_MONITOR, ID_SCRIPT_MONITOR, ID_SPRITE_BUILDER}},
        {"152", {ID_GAME_RUN, ID_GAME_PAUSE, ID_GAME_RELOAD}},
    };
    for (const auto& bar : bars) {
        QToolBar* toolBar = addToolBar(bar.name);
        toolBar->setObjectName(bar.name);
        for (const int id : bar.ids)
            toolBar->addAction(Action(id));
    }
}

void CMainFrame::AddMenus()
{
    const struct {
        const char* title;
        std::initializer_list<int> ids;  // 0: a separator
    } menus[] = {
        {"&File", {ID_LEVEL_NEW, ID_LEVEL_OPEN, ID_LEVEL_SAVE, 0, ID_LEVEL_PROPERTIES, 0, ID_APP_EXIT}},
        {"&Edit", {ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_GAME_RUN, ID_GAME_PAUSE, ID_GAME_RELOAD, 0, ID_FULL_SCREEN}},
        {"&View", {}},
        {"&Utils", {ID_SCRIPT_MONITOR, ID_DATA_BROWSER, ID_CACHE_MONITOR, ID_DIALOG_EDITOR, ID_SPRITE_BUILDER}},
        {"&Help", {ID_APP_ABOUT}},
    };
    for (const auto& menu : menus) {
        QMenu* added = menuBar()->addMenu(menu.title);
        for (const int id : menu.ids) {
            if (id)
                added->addAction(Action(id));
            else
                added->addSeparator();
        }
        if (QString(menu.title) == "&File")
            fileMenu_ = added;
        if (QString(menu.title) == "&Edit")
            editMenu_ = added;
        if (QString(menu.title) == "&View")
            viewMenu_ = added;
        if (QString(menu.title) == "&Utils")
            utilsMenu_ = added;
    }
}

void CMainFrame::AddBars()
{
    // The editor fills the edit bar, the game objects and the script tree;
    // each bar is shown and hidden from the View menu.
    const struct {
        int id;
        const char* title;
        Qt::DockWidgetArea area;
    } bars[] = {
        {ID_VIEW_EDIT_BAR, "Edit Toolbar", Qt::TopDockWidgetArea},
        {ID_VIEW_GAME_OBJECTS, "Game Objects", Qt::LeftDockWidgetArea},
        {ID_VIEW_LOGIC_SCRIPTS, "Logic Scripts", Qt::RightDockWidgetArea},
        {ID_VIEW_CONSOLE, "Console", Qt::BottomDockWidgetArea},
    };
    for (const auto& bar : bars)
        AddBar(bar.id, bar.title, bar.id == ID_VIEW_CONSOLE ? new CConsoleBar(this) : new QWidget(this), bar.area);
}

void CMainFrame::AddBar(int id, const QString& title, QWidget* contents, Qt::DockWidgetArea area)
{
    const auto found = docks_.find(id);
    if (found != docks_.end()) {
        found->second->setWindowTitle(title);
        delete found->second->widget();
        found->second->setWidget(contents);
        return;
    }
    auto* dock = new QDockWidget(title, this);
    dock->setObjectName(QString::number(id));
    dock->setWidget(contents);
    addDockWidget(area, dock);
    docks_[id] = dock;
    connect(dock, &QDockWidget::dockLocationChanged, this, [this] { FitSideBars(); });
    connect(dock, &QDockWidget::topLevelChanged, this, [this] { FitSideBars(); });
    actions_[id] = dock->toggleViewAction();
    viewMenu_->addAction(dock->toggleViewAction());
}

QWidget* CMainFrame::Window()
{
    return this;
}

void CMainFrame::SetCentralView(QWidget* view)
{
    setCentralWidget(view);
}

QMenu* CMainFrame::HostMenu(Menu menu)
{
    switch (menu) {
    case Menu::Edit: return editMenu_;
    case Menu::View: return viewMenu_;
    case Menu::Utils: return utilsMenu_;
    default: return fileMenu_;
    }
}

void CMainFrame::ShowOutput(const QString& text)
{
    if (auto* console = findChild<CConsoleBar*>())
        console->Say(text);
}

void CMainFrame::ShowStatus(const QString& text)
{
    statusBar()->showMessage(text);
}

void CMainFrame::ShowPlace(const QString& text)
{
    place_->setText(text);
}

void CMainFrame::SetRunning(bool running)
{
    RunCommand(running ? "Game.bUpdate = 1" : "Game.bUpdate = 0");
    Action(running ? ID_GAME_RUN : ID_GAME_PAUSE)->setChecked(true);
}

void CMainFrame::StartDialogEditor()
{
    std::string commandLine = "Tools/DialogEditor.exe";
    const auto file = LuaGetString("Dlg.strFile");
    const bool named = file && file->size() > 3;
    if (named)
        commandLine += " Data/Text/" + *file;
    if (LaunchTool(commandLine, "."))
        return;
    // The Windows tool is not here or cannot run: the dialog's text file is
    // still a text to edit.
    if (named && PathResolver::instance().find("Data/Text/" + *file)) {
        CTools_EditFile("Data/Text/" + *file);
        return;
    }
    CMessage_Show(this, "The dialog editor is a Windows program that is not on this machine or cannot run here. "
                        "It would be started as:\n" +
                            GameText_ToQt(commandLine) +
                            (named ? "\nThat dialog file does not exist either." : "\nNo dialog file is chosen (Dlg.strFile)."));
}

CFullScreenWindow* CMainFrame::CreateFullScreenWindow(bool fromEditor)
{
    // Opened from the editor in a window, Escape leads back to the editor
    // instead of reaching the game (whose Escape may quit).
    const bool escapeShowsEditor = fromEditor && windowed_;
    auto* window =
        new CFullScreenWindow({[this] { ShowEditor(); }, [this] { RequestClose(); }, escapeShowsEditor}, windowed_);
    windows_.emplace_back(window);
    fullScreen_ = window;
    GDisplay::Instance().SetPresenter(&window->Presenter());
    // Handles travel through scripts as numbers; an address fits a double exactly.
    const auto handle = static_cast<unsigned long long>(window->Handle());
    LuaDoString("GD_InitFullScreen(%llu, 800, 600, 16)", handle);
    LuaDoString("GMouse_SetHWND(%llu)", handle);
    LuaDoString("bFullScreen = 1");
    return window;
}

void CMainFrame::SetLevelTitle(const std::string& level)
{
    setWindowTitle(GameText_ToQt(GSys_Format(" [%s]  KRE Editor ver. %s  %s", level.c_str(), KRE_VERSION,
                                                      kCredits)));
}

void CMainFrame::ShowEditor()
{
    // The game's own quit keys (the sample's Escape) stay off while the
    // editor is on screen.
    LuaDoString("bFullScreen = 0");
    // The game is drawn in the editor's view from now on. Every game window
    // goes, not just the newest: a visible older one would still feed keys
    // and the mouse to the game.
    for (const QPointer<CFullScreenWindow>& window : windows_)
        if (window)
            window->hide();
    PresentInView();
    if (!placed_)
        PlaceOnScreen();
    show();
    raise();
    activateWindow();
    // The keys typed next (the edit modes' 1, 2, 3) are meant for the level.
    if (QWidget* view = centralWidget())
        view->setFocus(Qt::ActiveWindowFocusReason);
    if (editorShown_)
        editorShown_();
}

void CMainFrame::PresentInView()
{
    auto* view = dynamic_cast<CKRE_EditView*>(centralWidget());
    if (!view)
        return;
    GDisplay& display = GDisplay::Instance();
    const GBuffer16& buffer = display.BackBuffer();
    if (buffer.width <= 0)
        return;
    view->Presenter().Open(view->Handle(), buffer.width, buffer.height, false);
    display.SetPresenter(&view->Presenter());
    display.SetGamma(display.Gamma());
}

void CMainFrame::PlaceOnScreen()
{
    placed_ = true;
    const QSettings profile("Tarnwell", "KRE_Edit");
    restoreState(profile.value("MainFrame/state").toByteArray());
    if (restoreGeometry(profile.value("MainFrame/geometry").toByteArray()))
        return;
    const QScreen* screen = fullScreen_ ? fullScreen_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Three quarters of the screen, but room for the bars on a small one.
    resize(std::min(area.width(), std::max(area.width() * 3 / 4, 1024)),
           std::min(area.height(), std::max(area.height() * 3 / 4, 700)));
    move(area.center() - rect().center());
}

void CMainFrame::SavePlacement()
{
    if (!placed_)
        return;
    QSettings profile("Tarnwell", "KRE_Edit");
    profile.setValue("MainFrame/geometry", saveGeometry());
    profile.setValue("MainFrame/state", saveState());
}

void CMainFrame::RequestClose(bool forced)
{
    forcedClose_ = forcedClose_ || forced;
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void CMainFrame::ClosingSequence()
{
    if (GLua_State()) {
        LuaDoString("Game:Clear()");
        LuaDoString("GD_Release()");
        if (IsFunction("GS_Release"))
            LuaDoString("GS_Release()");
        LuaDoString("GTimer_Reset()");
    }
    delete fullScreen_;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Requests that come while the guard asks wait for its answer.
    if (guarding_ || (!closed_ && !MayClose())) {
        event->ignore();
        return;
    }
    // Close requests may pile up (the brake, the game window, the user);
    // the sequence runs once.
    if (!closed_) {
        closed_ = true;
        SavePlacement();
        ClosingSequence();
    }
    event->accept();
    // Not quit(): that closes every window again first.
    QCoreApplication::exit(0);
}

bool CMainFrame::MayClose()
{
    if (!closeGuard_)
        return true;
    const bool forced = forcedClose_ || GErrorReporter::Instance().Braked();
    guarding_ = true;
    const bool may = closeGuard_(forced);
    guarding_ = false;
    return may || forced;
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FitSideBars();
}

void CMainFrame::FitSideBars()
{
    // The level view keeps at least half the width: the bars beside it
    // share the other half, a quarter each side with its separator.
    const int side = width() / 4 - style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    for (const auto& [id, dock] : docks_) {
        const Qt::DockWidgetArea area = dockWidgetArea(dock);
        const bool beside = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
        dock->setMaximumWidth(beside && !dock->isFloating() ? side : QWIDGETSIZE_MAX);
    }
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && GLua_State()) {
        LuaDoString("GTimer_Reset()");
        LuaDoString("GK_Reset()");
    }
}
