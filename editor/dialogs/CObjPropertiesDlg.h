// "Object Properties:": one game object's fields (or the level's), a value
// edited by a double click, the object renamed through its name field, and
// the object's commands. In new-object mode (after a clone) Cancel deletes
// the object again; in level mode the name field renames the level.
#pragma once

#include <QDialog>
#include <string>

class CFieldListModel;
class CObjectCommands;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeView;

class CObjPropertiesDlg : public QDialog {
public:
    CObjPropertiesDlg(CObjectCommands& ops, const std::string& name, bool newObject, bool levelMode,
                      QWidget* parent = nullptr);

    const std::string& ObjectName() const { return name_; }
    // Renames when the name field changed, reloads the object's script and
    // class, refreshes the tree and the rows; false when the name was refused.
    bool Apply();
    // The double click on a row; `shift` as the key was held.
    void EditValue(int row, bool shift);
    void FillRows();

    void accept() override;
    void reject() override;

    QLineEdit* nameEdit = nullptr;
    QComboBox* classList = nullptr;
    QTreeView* list = nullptr;
    CFieldListModel* rows = nullptr;
    QPushButton* scriptButton = nullptr;
    QPushButton* classButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* saveAsTmlButton = nullptr;
    QPushButton* objEditButton = nullptr;

private:
    void AddControls();
    void Refuse(const QString& message, const std::string& oldName);
    void RenameLevel(const std::string& oldName, const std::string& newName);
    void OpenScript();
    void OpenClass();
    void Save();

    CObjectCommands& ops_;
    std::string name_;
    bool newObject_;
    bool levelMode_;
};
