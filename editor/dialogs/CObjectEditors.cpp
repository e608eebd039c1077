#include "editor/dialogs/CObjectEditors.h"

#include <QDialog>
#include <memory>

#include "GSys/Lua/GLua.h"
#include "editor/dialogs/CHumanEditorDlg.h"
#include "editor/dialogs/CItemEditorDlg.h"
#include "editor/model/GameCalls.h"
#include "editor/model/ObjectNames.h"
#include "editor/widgets/CMessage.h"
#include "platform/GameText.h"

bool CObjectEditors_Open(const std::string& object, QWidget* parent, const std::function<void()>& objectsChanged)
{
    if (!LuaIsName(object)) {
        CMessage_Show(parent, "\"" + GameText_ToQt(object) + "\" is not a name a statement can use: nothing was done.");
        return false;
    }
    const std::string objectClass = GameCalls::ObjectClass(object);
    std::unique_ptr<CTemplateEditor> editor;
    if (CItemEditorDlg::ClassDigit(objectClass) != 0)
        editor = std::make_unique<CItemEditorDlg>(object, parent);
    else if (ObjectNames_Same(objectClass, "cHuman"))
        editor = std::make_unique<CHumanEditorDlg>(object, parent);
    if (!editor) {
        CMessage_Show(parent, "Object Editor for class: " + GameText_ToQt(objectClass) + " not found !!!", "Info");
        return false;
    }
    editor->objectsChanged = objectsChanged;
    return editor->exec() == QDialog::Accepted;
}
