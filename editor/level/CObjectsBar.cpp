#include "editor/level/CObjectsBar.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <vector>

#include "GSys/Core/GError.h"
#include "GSys/Lua/GLua.h"
#include "editor/level/CObjectMenu.h"
#include "editor/model/GameCalls.h"
#include "editor/model/ObjectNames.h"
#include "platform/GameName.h"
#include "platform/GameText.h"

namespace {

// The name as the game spells it, kept beside the shown text.
constexpr int kNameRole = Qt::UserRole;

// Sorted by text without regard to case; equal texts byte by byte.
bool Before(const std::string& a, const std::string& b)
{
    const std::string la = GameName_Lower(a), lb = GameName_Lower(b);
    return la != lb ? la < lb : a < b;
}

QTreeWidgetItem* MakeItem(const std::string& name)
{
    auto* item = new QTreeWidgetItem({GameText_ToQt(name)});
    item->setData(0, kNameRole, QByteArray::fromStdString(name));
    return item;
}

}  // namespace

CObjectsBar::CObjectsBar(Command command, QWidget* parent) : QWidget(parent), command_(std::move(command))
{
    tree = new QTreeWidget(this);
    tree->setHeaderHidden(true);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Game Objects:", this));
    layout->addWidget(tree, 1);

    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (!refreshing_ && current)
            Selected(current);
    });
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { DoubleClicked(item); });
    connect(tree, &QTreeWidget::customContextMenuRequested, this, [this](QPoint at) { ContextMenuAt(at); });
}

std::string CObjectsBar::NameOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kNameRole).toByteArray().toStdString() : std::string();
}

std::string CObjectsBar::Selected() const
{
    return NameOf(tree->currentItem());
}

void CObjectsBar::Selected(QTreeWidgetItem* item)
{
    const std::string name = NameOf(item);
    // The name goes into the statement as a variable.
    if (LuaIsName(name))
        GameCalls::SelectObject(name);
    else
        GSys_Log("Game Objects: \"%s\" is no name a statement can use; not selected in the game\n", name.c_str());
}

void CObjectsBar::Refresh()
{
    const std::string remembered = Selected();
    refreshing_ = true;
    tree->clear();
    QTreeWidgetItem* reselect = nullptr;
    if (GLua_State()) {
        // Classes joined without regard to case; the first spelling names them.
        std::map<std::string, std::pair<std::string, std::vector<std::string>>> classes;
        for (const GameCalls::GameObject& object : GameCalls::ListObjects()) {
            auto& entry = classes[GameName_Lower(object.objectClass)];
            if (entry.first.empty())
                entry.first = object.objectClass;
            entry.second.push_back(object.name);
        }
        std::vector<std::pair<std::string, std::vector<std::string>>*> sorted;
        for (auto& [key, entry] : classes)
            sorted.push_back(&entry);
        std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return Before(a->first, b->first); });
        const QIcon classIcon = style()->standardIcon(QStyle::SP_DirIcon);
        const QIcon objectIcon = style()->standardIcon(QStyle::SP_FileIcon);
        QList<QTreeWidgetItem*> top;
        for (auto* entry : sorted) {
            QTreeWidgetItem* classItem = MakeItem(entry->first);
            classItem->setIcon(0, classIcon);
            std::sort(entry->second.begin(), entry->second.end(), Before);
            for (const std::string& name : entry->second) {
                QTreeWidgetItem* objectItem = MakeItem(name);
                objectItem->setIcon(0, objectIcon);
                classItem->addChild(objectItem);
                if (!reselect && !remembered.empty() && ObjectNames_Same(name, remembered))
                    reselect = objectItem;
            }
            if (!reselect && !remembered.empty() && ObjectNames_Same(entry->first, remembered))
                reselect = classItem;
            top.push_back(classItem);
        }
        tree->addTopLevelItems(top);
    }
    refreshing_ = false;
    if (reselect) {
        tree->scrollToItem(reselect);
        tree->setCurrentItem(reselect);
    }
}

void CObjectsBar::DoubleClicked(QTreeWidgetItem* item)
{
    // Only an object has properties; a class item opens nothing.
    if (item && item->parent())
        command_(kObjProperties, NameOf(item));
}

void CObjectsBar::ContextMenuAt(QPoint position)
{
    QTreeWidgetItem* item = tree->itemAt(position);
    if (!item)
        return;
    tree->setCurrentItem(item);
    if (!item->parent())
        return;
    const std::string name = NameOf(item);
    if (const int id = CObjectMenu_Exec(this, tree->viewport()->mapToGlobal(position)))
        command_(id, name);
}
