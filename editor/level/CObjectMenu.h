// The object menu, shown by the level view on a picked object and by the
// Game Objects bar on an object item: the commands of one game object.
#pragma once

#include <QPoint>
#include <functional>

class QMenu;
class QWidget;

// The commands by their ids.
enum CObjectCommand {
    kObjClone = 1,
    kObjDelete = 4,
    kObjFrame = 5,
    kObjScript = 6,
    kObjProperties = 7,
    kObjSave = 8,
    kObjSaveAsTemplate = 9,
    kObjObjectEditor = 10,
};

// Shows the menu at the screen position; the chosen command's id, 0 when
// the menu was left without a choice.
int CObjectMenu_Exec(QWidget* owner, QPoint globalPosition);
// While set, the hook is handed the menu instead of showing it, and answers
// the id chosen (tests).
void CObjectMenu_SetHook(std::function<int(const QMenu& menu)> hook);
