// What the editor needs of the program's main frame, which implements it:
// the editor never sees the frame itself.
#pragma once

#include <QString>
#include <Qt>
#include <string>

class QAction;
class QMenu;
class QWidget;

class CEditorHost {
public:
    virtual ~CEditorHost() = default;

    // The frame's window: the parent of the editor's dialogs and boxes.
    virtual QWidget* Window() = 0;
    // The view in the middle of the frame.
    virtual void SetCentralView(QWidget* view) = 0;
    // A bar docked in the frame, shown and hidden from the View menu by its id.
    virtual void AddBar(int id, const QString& title, QWidget* contents, Qt::DockWidgetArea area) = 0;
    // The frame's action of a command id (tool bar button and menu item
    // alike); null for an id the frame does not have.
    virtual QAction* Action(int id) const = 0;
    // The frame's menus: File lists the levels opened last, Edit holds the
    // edit modes, View the zoom of the level view, Utils the script tools.
    enum class Menu { File, Edit, View, Utils };
    virtual QMenu* HostMenu(Menu menu) = 0;
    virtual void ShowStatus(const QString& text) = 0;
    // What lies under the cursor in the level view, kept at the status
    // line's right end apart from its messages; empty clears it.
    virtual void ShowPlace(const QString& text) = 0;
    // " [level]  KRE Editor ver. ..." with the level's name (game bytes).
    virtual void SetLevelTitle(const std::string& level) = 0;
    // Whether the game may update in idle time (off while a colour list of
    // the edit bar is open).
    virtual void SetGameUpdateAllowed(bool allowed) = 0;
    // Lines for the console's output area (a script the game took again,
    // and its error).
    virtual void ShowOutput(const QString& text) = 0;
};
