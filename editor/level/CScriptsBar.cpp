#include "editor/level/CScriptsBar.h"

#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editor/dialogs/CDataBrowserDlg.h"
#include "editor/model/GameCalls.h"
#include "editor/model/ObjectNames.h"
#include "editor/model/ObjectStep.h"
#include "editor/widgets/CMessage.h"
#include "editor/widgets/FileTree.h"
#include "platform/GameText.h"

namespace {

struct TabFolder {
    const char* caption;  // short enough for all five to fit the bar
    const char* title;    // the folder's whole name, as the tab's tip
    const char* folder;
    int fileImage;
};

const TabFolder kTabFolders[CScriptsBar::kTabs] = {
    {"Main", "Main", "Main", 7}, {"Class", "Classes", "Classes", 8}, {"Other", "Others", "Other", 5},
    {"Proc", "Processes", "Processes", 12}, {"Tmpl", "Templates", "Templates", 5},
};

bool IsScript(const std::string& name)
{
    return name.find(".lua") != std::string::npos || name.find(".tml") != std::string::npos;
}

}  // namespace

CScriptsBar::CScriptsBar(Hooks hooks, QWidget* parent) : QWidget(parent), hooks_(std::move(hooks))
{
    tabs = new QTabBar(this);
    for (const TabFolder& tab : kTabFolders)
        tabs->setTabToolTip(tabs->addTab(tab.caption), tab.title);
    // All five share the bar's width, as narrow as the Game Objects bar,
    // so that the level keeps its room.
    tabs->setDocumentMode(true);
    tabs->setExpanding(true);
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideNone);
    tabs->setFocusPolicy(Qt::StrongFocus);
    tree = new QTreeWidget(this);
    FileTree::Prepare(tree);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(new QLabel("Logic Scripts:", this));
    layout->addWidget(tabs);
    layout->addWidget(tree);

    connect(tabs, &QTabBar::currentChanged, [this](int tab) { SelectTab(tab); });
    connect(tree, &QTreeWidget::currentItemChanged, [this](QTreeWidgetItem* item) {
        if (item)
            Remembered(tabs->currentIndex()) = FileTree::Path(item, '/');
    });
    connect(tree, &QTreeWidget::itemDoubleClicked, [this](QTreeWidgetItem* item) { Activate(item); });
    connect(tree, &QTreeWidget::customContextMenuRequested, [this](const QPoint& at) { ShowMenu(at); });
}

std::string CScriptsBar::Folder() const
{
    const int tab = tabs->currentIndex();
    return tab >= 0 && tab < kTabs ? kTabFolders[tab].folder : tabs->tabText(tab).left(50).toStdString();
}

std::string& CScriptsBar::Remembered(int tab)
{
    // The data browser selects the same path again as the "Processes" tab.
    return tab == kProcesses ? DataBrowser_RememberedPath() : remembered_[static_cast<std::size_t>(tab)];
}

void CScriptsBar::SelectTab(int tab)
{
    if (tabs->currentIndex() != tab) {
        tabs->setCurrentIndex(tab);  // comes back here through currentChanged
        return;
    }
    const std::string remembered = Remembered(tab);
    tree->clear();
    const int image = kTabFolders[tab].fileImage;
    FileTree::List(tree, nullptr, "logic/" + Folder() + "/*.*", [image](const std::string&) { return image; }, true);
    FileTree::Find(tree, remembered, [this](QTreeWidgetItem* folder) { Activate(folder); });
}

void CScriptsBar::Activate(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const std::string folder = "logic/" + Folder() + "/";
    const int image = kTabFolders[tabs->currentIndex()].fileImage;
    if (!FileTree::Toggle(tree, item, [&folder](const std::string& path) { return folder + path + "/*.*"; },
                          [image](const std::string&) { return image; }, true))
        Edit();
}

std::string CScriptsBar::SelectedPath() const
{
    const QTreeWidgetItem* item = tree->currentItem();
    return item ? "logic/" + Folder() + "/" + FileTree::Path(item, '\\') : std::string();
}

std::string CScriptsBar::SelectedBaseName() const
{
    const QTreeWidgetItem* item = tree->currentItem();
    const std::string name = item ? FileTree::Name(item) : std::string();
    return name.substr(0, name.size() >= 4 ? name.size() - 4 : 0);
}

void CScriptsBar::ShowMenu(const QPoint& at)
{
    QTreeWidgetItem* item = tree->itemAt(at);
    if (!item || !IsScript(FileTree::Name(item)))
        return;
    tree->setCurrentItem(item);
    QMenu menu(this);
    if (tabs->currentIndex() != kMain) {
        connect(menu.addAction("New Object"), &QAction::triggered, [this] { NewObject(); });
        menu.addSeparator();
    }
    connect(menu.addAction("Load"), &QAction::triggered, [this] { Load(); });
    QAction* edit = menu.addAction("Edit");
    connect(edit, &QAction::triggered, [this] { Edit(); });
    menu.setDefaultAction(edit);
    menu.exec(tree->viewport()->mapToGlobal(at));
}

void CScriptsBar::Edit()
{
    const std::string path = SelectedPath();
    if (!path.empty() && hooks_.editFile)
        hooks_.editFile(path);
}

void CScriptsBar::Load()
{
    const std::string path = SelectedPath();
    if (path.empty())
        return;
    GameCalls::ReloadScript(path, SelectedBaseName());
}

void CScriptsBar::NewObject()
{
    const std::string path = SelectedPath();
    if (path.empty())
        return;
    const std::string base = SelectedBaseName();
    const std::string name = base + "_" + std::to_string(ObjectNames_NextNumber(counter_));
    if (tabs->currentIndex() == kClasses)
        NewFromClass(path, base, name);
    else if (path.find(".tml") != std::string::npos)
        NewFromTemplate(path, base, name);
    if (hooks_.objectsChanged)
        hooks_.objectsChanged();
}

void CScriptsBar::NewFromClass(const std::string& path, const std::string& base, const std::string& name)
{
    ObjectStep step("New " + GameText_ToQt(name), name);
    if (const GameCalls::Refusal refusal = GameCalls::NewObjectFromClass(path, name, base)) {
        CMessage_Show(window(), GameText_ToQt(*refusal));
        return;
    }
    if (hooks_.placeNew)
        hooks_.placeNew(name);
    step.Finish(hooks_.properties ? hooks_.properties(name) : name);
}

void CScriptsBar::NewFromTemplate(const std::string& path, const std::string& base, const std::string& name)
{
    ObjectStep step("New " + GameText_ToQt(name), name);
    if (const GameCalls::Refusal refusal = GameCalls::NewObjectFromTemplate(path, base, name)) {
        CMessage_Show(window(), GameText_ToQt(*refusal));
        return;
    }
    if (hooks_.placeNew)
        hooks_.placeNew(name);
    if (hooks_.objectEditor && !hooks_.objectEditor(name))
        GameCalls::DeleteObject(name);
    step.Finish(name);
}

QSize CScriptsBar::sizeHint() const
{
    return {kWidth, QWidget::sizeHint().height()};
}
