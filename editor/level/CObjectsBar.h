// The Game Objects bar: the current level's objects under their classes,
// both levels sorted, filtered by the box above them (name or class, as
// typed). Selecting an item tells the game (SelectGO), a double click or F2
// on an object opens its properties, Enter frames it, Delete deletes it, a
// right click opens the object menu.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

class CObjectsBar : public QWidget {
public:
    // `command` runs an object menu command on an object's name.
    using Command = std::function<void(int id, const std::string& name)>;

    explicit CObjectsBar(Command command, QWidget* parent = nullptr);

    // Reads the objects from GObjects.elements (or GObjects.all.elements)
    // again, keeping the selected item and the expanded classes.
    void Refresh();
    // Selects the object's item without telling the game (it chose it).
    void Select(const std::string& name);
    // Shows only the objects whose name or class holds the text (any case).
    void SetFilter(const QString& text);
    // The selected item's name (game bytes); empty when none is selected.
    std::string Selected() const;
    // An item's name (game bytes).
    static std::string NameOf(const QTreeWidgetItem* item);
    // The right click at a point of the tree's viewport.
    void ContextMenuAt(QPoint position);
    void DoubleClicked(QTreeWidgetItem* item);

    QTreeWidget* tree = nullptr;
    QLineEdit* filter = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Selected(QTreeWidgetItem* item);
    void ApplyFilter();
    // The keyboard to the tree, on the first object the filter shows.
    void FocusFirstFound();

    Command command_;
    bool refreshing_ = false;
};
