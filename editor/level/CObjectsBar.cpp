#include "editor/level/CObjectsBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <set>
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
    tree->installEventFilter(this);
    filter = new QLineEdit(this);
    filter->setPlaceholderText("Filter: name or class");
    filter->setClearButtonEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Game Objects:", this));
    layout->addWidget(filter);
    layout->addWidget(tree, 1);
    connect(filter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    // From the filter, Tab or Down goes on to what it found.
    setTabOrder(filter, tree);
    filter->installEventFilter(this);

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
    std::set<std::string> expanded;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->isExpanded())
            expanded.insert(GameName_Lower(NameOf(tree->topLevelItem(i))));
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
        for (QTreeWidgetItem* classItem : top)
            classItem->setExpanded(expanded.count(GameName_Lower(NameOf(classItem))) > 0);
    }
    ApplyFilter();
    refreshing_ = false;
    if (reselect) {
        tree->scrollToItem(reselect);
        tree->setCurrentItem(reselect);
    }
}

void CObjectsBar::Select(const std::string& name)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* classItem = tree->topLevelItem(i);
        for (int j = 0; j < classItem->childCount(); ++j) {
            QTreeWidgetItem* item = classItem->child(j);
            if (NameOf(item) != name)
                continue;
            const bool was = refreshing_;
            refreshing_ = true;
            tree->setCurrentItem(item);
            tree->scrollToItem(item);
            refreshing_ = was;
            return;
        }
    }
}

void CObjectsBar::FocusFirstFound()
{
    tree->setFocus();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* classItem = tree->topLevelItem(i);
        for (int j = 0; j < classItem->childCount() && !classItem->isHidden(); ++j)
            if (!classItem->child(j)->isHidden()) {
                tree->setCurrentItem(classItem->child(j));
                return;
            }
    }
}

void CObjectsBar::SetFilter(const QString& text)
{
    filter->setText(text);
}

void CObjectsBar::ApplyFilter()
{
    const QString wanted = filter->text().trimmed();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* classItem = tree->topLevelItem(i);
        const bool classMatches = classItem->text(0).contains(wanted, Qt::CaseInsensitive);
        int shown = 0;
        for (int j = 0; j < classItem->childCount(); ++j) {
            QTreeWidgetItem* item = classItem->child(j);
            const bool show = classMatches || item->text(0).contains(wanted, Qt::CaseInsensitive);
            item->setHidden(!show);
            shown += show;
        }
        classItem->setHidden(shown == 0 && !classMatches);
        // What a filter finds is shown, not folded away.
        if (!wanted.isEmpty() && shown > 0)
            classItem->setExpanded(true);
    }
}

bool CObjectsBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == filter && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
        FocusFirstFound();
        return true;
    }
    if (watched != tree || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    QTreeWidgetItem* item = tree->currentItem();
    if (!item || !item->parent())
        return false;
    int id = 0;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Delete: id = kObjDelete; break;
    case Qt::Key_F2: id = kObjProperties; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: id = kObjFrame; break;
    default: return false;
    }
    command_(id, NameOf(item));
    return true;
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
