#include "editor/dialogs/CObjPropertiesDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cstring>

#include "GSys/Lua/GLua.h"
#include "editor/dialogs/CObjectCommands.h"
#include "editor/dialogs/CTools.h"
#include "editor/model/GameCalls.h"
#include "editor/model/ObjectNames.h"
#include "editor/widgets/CEditValueDlg.h"
#include "editor/widgets/CFieldList.h"
#include "editor/widgets/CMessage.h"
#include "platform/GameText.h"

CObjPropertiesDlg::CObjPropertiesDlg(CObjectCommands& ops, const std::string& name, bool newObject, bool levelMode,
                                     QWidget* parent)
    : QDialog(parent), ops_(ops), name_(name), newObject_(newObject), levelMode_(levelMode)
{
    setWindowTitle("Object Properties:");
    AddControls();
    nameEdit->setText(GameText_ToQt(name_));
    classList->setEnabled(!levelMode_);
    FillRows();
    // The name is what a designer opens the properties for most often.
    nameEdit->setFocus();
    nameEdit->selectAll();
}

void CObjPropertiesDlg::AddControls()
{
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName("name");
    classList = new QComboBox(this);
    rows = new CFieldListModel(this);
    list = new QTreeView(this);
    list->setModel(rows);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->resizeSection(0, 100);
    list->header()->resizeSection(1, 37);
    list->header()->resizeSection(2, 152);

    const auto button = [this](const char* text) { return new QPushButton(text, this); };
    scriptButton = button("Script");
    classButton = button("Class");
    okButton = button("OK");
    cancelButton = button("Cancel");
    applyButton = button("Apply");
    saveButton = button("Save");
    saveAsTmlButton = button("Save as TML");
    objEditButton = button("ObjEdit");
    okButton->setDefault(true);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel("Name:", this), 0, 0);
    top->addWidget(nameEdit, 0, 1);
    top->addWidget(new QLabel("Class:", this), 1, 0);
    top->addWidget(classList, 1, 1);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {scriptButton, classButton, saveButton, saveAsTmlButton, objEditButton})
        side->addWidget(b);
    side->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(list, 1);
    middle->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    for (QPushButton* b : {okButton, cancelButton, applyButton})
        bottom->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    resize(420, 420);

    connect(list, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        EditValue(index.row(), QApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
    connect(okButton, &QPushButton::clicked, this, &CObjPropertiesDlg::accept);
    connect(cancelButton, &QPushButton::clicked, this, &CObjPropertiesDlg::reject);
    connect(applyButton, &QPushButton::clicked, this, [this] { Apply(); });
    connect(scriptButton, &QPushButton::clicked, this, [this] { OpenScript(); });
    connect(classButton, &QPushButton::clicked, this, [this] { OpenClass(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { Save(); });
    connect(saveAsTmlButton, &QPushButton::clicked, this, [this] { ops_.SaveAsTemplate(name_); });
    connect(objEditButton, &QPushButton::clicked, this, [this] {
        ops_.ObjectEditor(name_);
        FillRows();
    });
}

void CObjPropertiesDlg::FillRows()
{
    const QString shown = GameText_ToQt(GameCalls::ObjectClass(name_));
    // The object's class at the top, once.
    const int old = classList->findText(shown);
    if (old >= 0)
        classList->removeItem(old);
    classList->insertItem(0, shown);
    classList->setCurrentIndex(0);

    const auto fields = LuaWalkTable({GLuaKey{name_}});
    std::vector<CFieldRow> found = fields ? CFieldList_Rows(*fields, false) : std::vector<CFieldRow>{};
    CFieldList_Sort(found);
    rows->SetRows(std::move(found));
}

void CObjPropertiesDlg::EditValue(int index, bool shift)
{
    if (index < 0 || index >= static_cast<int>(rows->Rows().size()))
        return;
    const CFieldRow row = rows->Rows()[static_cast<std::size_t>(index)];
    // Internal fields are the game's own.
    if (!row.reachable || (!row.name.empty() && row.name.front() == '_'))
        return;
    const GLuaKeys path{GLuaKey{name_}, row.key};
    const bool graphic = row.name.find("gfx") != std::string::npos;
    const bool sound = row.name.find("snd") != std::string::npos;
    if (!shift && (graphic || sound)) {
        if (const auto chosen = CTools_ChooseResource(this, sound, row.value)) {
            GameCalls::SetValueText(path, *chosen);
            FillRows();
        }
        return;
    }
    const char* type = LuaGetValue(path).type;
    if (std::strcmp(type, "number") != 0 && std::strcmp(type, "string") != 0) {
        CMessage_Show(this, "Only numbers and texts can be edited here: " + GameText_ToQt(row.name) + " is a " +
                                QString::fromLatin1(type) + ".");
        return;
    }
    CEditValueDlg dialog(name_, row.key, this);
    dialog.exec();
    FillRows();
}

void CObjPropertiesDlg::Refuse(const QString& message, const std::string& oldName)
{
    CMessage_Show(this, message);
    name_ = oldName;
    nameEdit->setText(GameText_ToQt(oldName));
}

bool CObjPropertiesDlg::Apply()
{
    const std::string oldName = name_;
    const std::string newName = GameText_FromQt(nameEdit->text());
    if (const auto refusal = levelMode_ ? ObjectNames_LevelRefusal(newName) : ObjectNames_Refusal(newName)) {
        Refuse(*refusal, oldName);
        return false;
    }
    // A change of case only is no rename: the object keeps the name the
    // game knows it by.
    name_ = ObjectNames_Same(newName, oldName) ? oldName : newName;
    if (name_ != newName)
        nameEdit->setText(GameText_ToQt(name_));
    if (name_ != oldName) {
        if (ObjectNames_Exists(name_)) {
            Refuse(QString::fromUtf8(kNameTaken), oldName);
            return false;
        }
        if (levelMode_)
            RenameLevel(oldName, name_);
        else
            GameCalls::RenameObject(oldName, name_);
    }
    GameCalls::ReloadObject(name_);

    ops_.RefreshObjects();
    ops_.AdjustScrollBars();
    FillRows();
    update();
    return true;
}

void CObjPropertiesDlg::RenameLevel(const std::string& oldName, const std::string& newName)
{
    GameCalls::RenameLevel(oldName, newName);
    ops_.SetLevelTitle(newName);
}

void CObjPropertiesDlg::accept()
{
    if (Apply())
        QDialog::accept();
}

void CObjPropertiesDlg::reject()
{
    // A clone exists only once its properties were confirmed.
    if (newObject_)
        GameCalls::DeleteObject(name_);
    QDialog::reject();
}

void CObjPropertiesDlg::OpenScript()
{
    CTools_EditFile("Data/Levels/" + GameCalls::ObjectLevel(name_) + "/" + name_ + ".scr");
}

void CObjPropertiesDlg::OpenClass()
{
    CTools_EditFile("Logic/Classes/" + GameCalls::ObjectClass(name_) + ".lua");
}

void CObjPropertiesDlg::Save()
{
    if (const auto refusal = ObjectNames_Refusal(name_)) {
        CMessage_Show(this, *refusal);
        return;
    }
    GameCalls::SaveObject(name_);
}
