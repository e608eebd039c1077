// The Game Objects bar: the current level's objects under their classes,
// both levels sorted. Selecting an item tells the game (SelectGO), a double
// click on an object opens its properties, a right click on an object opens
// the object menu.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

class CObjectsBar : public QWidget {
public:
    // `command` runs an object menu command on an object's name.
    using Command = std::function<void(int id, const std::string& name)>;

    explicit CObjectsBar(Command command, QWidget* parent = nullptr);

    // Reads the objects from GObjects.elements (or GObjects.all.elements)
    // again, keeping the selected item when it is still there.
    void Refresh();
    // The selected item's name (game bytes); empty when none is selected.
    std::string Selected() const;
    // An item's name (game bytes).
    static std::string NameOf(const QTreeWidgetItem* item);
    // The right click at a point of the tree's viewport.
    void ContextMenuAt(QPoint position);
    void DoubleClicked(QTreeWidgetItem* item);

    QTreeWidget* tree = nullptr;

private:
    void Selected(QTreeWidgetItem* item);

    Command command_;
    bool refreshing_ = false;
};
