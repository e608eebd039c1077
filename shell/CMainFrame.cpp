#include "shell/CMainFrame.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <cstring>

#include "GSys/Core/GError.h"
#include "GSys/Lua/GHost.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Pictures/GDisplay.h"
#include "platform/GameText.h"
#include "platform/ToolLauncher.h"

namespace {

constexpr const char* kCredits = "by the Tarnwell team";

bool IsFunction(const char* name)
{
    return std::strcmp(LuaGetType(name), "function") == 0;
}

// The console bar: what is typed runs as a statement on Enter, as typed.
QWidget* ConsoleBar(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    auto* edit = new QLineEdit(bar);
    edit->setObjectName("console");
    QObject::connect(edit, &QLineEdit::returnPressed,
                     [edit] { LuaDoString("%s", GameText_FromQt(edit->text()).c_str()); });
    auto* layout = new QHBoxLayout(bar);
    layout->addWidget(new QLabel("Console:", bar));
    layout->addWidget(edit);
    return bar;
}

}  // namespace

CMainFrame::CMainFrame(bool windowed) : windowed_(windowed)
{
    AddToolBars();
    AddBars();
    statusBar()->showMessage("Ready");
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

QAction* CMainFrame::AddCommand(QToolBar* bar, int id, const QString& text)
{
    QAction* action = bar->addAction(text);
    actions_[id] = action;
    return action;
}

void CMainFrame::AddToolBars()
{
    // The level commands, the monitors and the data browser get their
    // actions with the editor's windows.
    QToolBar* file = addToolBar("128");
    file->setObjectName("128");
    AddCommand(file, ID_LEVEL_NEW, "New");
    AddCommand(file, ID_LEVEL_OPEN, "Open");
    AddCommand(file, ID_LEVEL_SAVE, "Save");
    AddCommand(file, ID_LEVEL_PROPERTIES, "Properties");
    connect(AddCommand(file, ID_FULL_SCREEN, "Full screen"), &QAction::triggered,
            [this] { CreateFullScreenWindow(); });
    AddCommand(file, ID_APP_ABOUT, "About");

    QToolBar* tools = addToolBar("148");
    tools->setObjectName("148");
    AddCommand(tools, ID_DATA_BROWSER, "Data browser");
    connect(AddCommand(tools, ID_DIALOG_EDITOR, "Dialog editor"), &QAction::triggered,
            [this] { StartDialogEditor(); });
    AddCommand(tools, ID_CACHE_MONITOR, "Cache monitor");
    AddCommand(tools, ID_SCRIPT_MONITOR, "Script monitor");
    connect(AddCommand(tools, ID_SPRITE_BUILDER, "Sprite builder"), &QAction::triggered,
            [] { LaunchTool("Data/sprbuilder.exe", "Data/"); });

    QToolBar* game = addToolBar("152");
    game->setObjectName("152");
    QAction* run = AddCommand(game, ID_GAME_RUN, "Run");
    QAction* pause = AddCommand(game, ID_GAME_PAUSE, "Pause");
    auto* group = new QActionGroup(game);
    for (QAction* action : {run, pause}) {
        action->setCheckable(true);
        group->addAction(action);
    }
    run->setChecked(true);
    connect(run, &QAction::triggered, [this] { SetRunning(true); });
    connect(pause, &QAction::triggered, [this] { SetRunning(false); });
    connect(AddCommand(game, ID_GAME_RELOAD, "Reload"), &QAction::triggered, [] { LuaDoString("Game:Reload()"); });
}

void CMainFrame::AddBars()
{
    // The bars' contents come with the level view, the game objects and the
    // script tree; each bar is shown and hidden from the View menu.
    const struct {
        int id;
        const char* title;
        Qt::DockWidgetArea area;
    } bars[] = {
        {ID_VIEW_EDIT_BAR, "Edit bar", Qt::TopDockWidgetArea},
        {ID_VIEW_GAME_OBJECTS, "Game objects", Qt::LeftDockWidgetArea},
        {ID_VIEW_LOGIC_SCRIPTS, "Logic scripts", Qt::RightDockWidgetArea},
        {ID_VIEW_CONSOLE, "Console", Qt::BottomDockWidgetArea},
    };
    QMenu* view = menuBar()->addMenu("View");
    for (const auto& bar : bars) {
        auto* dock = new QDockWidget(bar.title, this);
        dock->setObjectName(QString::number(bar.id));
        dock->setWidget(bar.id == ID_VIEW_CONSOLE ? ConsoleBar(dock) : new QWidget(dock));
        addDockWidget(bar.area, dock);
        actions_[bar.id] = dock->toggleViewAction();
        view->addAction(dock->toggleViewAction());
    }
}

void CMainFrame::SetRunning(bool running)
{
    LuaDoString("Game.bUpdate = %d", running ? 1 : 0);
    Action(running ? ID_GAME_RUN : ID_GAME_PAUSE)->setChecked(true);
}

void CMainFrame::StartDialogEditor()
{
    std::string commandLine = "Tools/DialogEditor.exe";
    const auto file = LuaGetString("Dlg.strFile");
    if (file && file->size() > 3)
        commandLine += " Data/Text/" + *file;
    LaunchTool(commandLine, ".");
}

CFullScreenWindow* CMainFrame::CreateFullScreenWindow()
{
    auto* window = new CFullScreenWindow({[this] { ShowEditor(); }, [this] { RequestClose(); }}, windowed_);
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
    if (fullScreen_)
        fullScreen_->ShowAsWindow();
    if (!placed_)
        PlaceOnScreen();
    show();
    raise();
    activateWindow();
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

void CMainFrame::RequestClose()
{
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

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && GLua_State()) {
        LuaDoString("GTimer_Reset()");
        LuaDoString("GK_Reset()");
    }
}
