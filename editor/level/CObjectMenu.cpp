#include "editor/level/CObjectMenu.h"

#include <QAction>
#include <QMenu>

namespace {

std::function<int(const QMenu&)> gHook;

// The entries in their order; 0 is a separator.
const struct {
    int id;
    const char* text;
} kEntries[] = {
    {kObjClone, "Clone"}, {0, nullptr}, {kObjDelete, "Delete"}, {0, nullptr}, {kObjFrame, "Frame"},
    {kObjScript, "Script"}, {kObjObjectEditor, "Object Editor"}, {kObjProperties, "Properties"}, {0, nullptr},
    {kObjSave, "Save"}, {kObjSaveAsTemplate, "Save As TML"},
};

}  // namespace

int CObjectMenu_Exec(QWidget* owner, QPoint globalPosition)
{
    QMenu menu(owner);
    for (const auto& entry : kEntries) {
        if (!entry.id) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.text);
        action->setData(entry.id);
        // The default entry, drawn bold.
        if (entry.id == kObjProperties)
            menu.setDefaultAction(action);
    }
    if (gHook)
        return gHook(menu);
    QAction* chosen = menu.exec(globalPosition);
    return chosen ? chosen->data().toInt() : 0;
}

void CObjectMenu_SetHook(std::function<int(const QMenu&)> hook)
{
    gHook = std::move(hook);
}
