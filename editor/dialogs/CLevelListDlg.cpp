#include "editor/dialogs/CLevelListDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editor/model/GameCalls.h"
#include "editor/model/LevelList.h"
#include "platform/GameText.h"

namespace {

// The level's name as it is on disk, kept beside its shown text.
constexpr int kFolderRole = Qt::UserRole;

}  // namespace

CLevelListDlg::CLevelListDlg(bool leavePortable, std::function<void(const std::string&, bool)> load, QWidget* parent)
    : QDialog(parent), leavePortable_(leavePortable), load_(std::move(load))
{
    setWindowTitle("Select Level:");
    list = new QTreeWidget(this);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({"Etap", "Nazwa"});
    list->header()->resizeSection(0, 115);
    list->header()->resizeSection(1, 178);
    leavePortableBox = new QCheckBox("Leave portable objects [Game Mode]", this);
    leavePortableBox->setChecked(leavePortable_);
    textExport = new QPushButton("Text Export", this);
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(leavePortableBox);
    buttons->addStretch();
    buttons->addWidget(textExport);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addLayout(buttons);
    resize(340, 380);

    connect(leavePortableBox, &QCheckBox::toggled, [this](bool on) { leavePortable_ = on; });
    connect(ok, &QPushButton::clicked, [this] { Choose(); });
    connect(list, &QTreeWidget::itemDoubleClicked, [this] { Choose(); });
    connect(textExport, &QPushButton::clicked, [this] { ExportText(); });
    Fill();
}

void CLevelListDlg::Fill()
{
    for (const LevelEntry& level : LevelList_Read()) {
        auto* row = new QTreeWidgetItem(list, {GameText_ToQt(level.folder), GameText_ToQt(level.displayName)});
        row->setData(0, kFolderRole, QByteArray::fromStdString(level.folder));
    }
    // The first row has the focus mark, not the selection: OK needs a chosen row.
    if (QTreeWidgetItem* first = list->topLevelItem(0))
        list->setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
}

std::string CLevelListDlg::Selected() const
{
    const QList<QTreeWidgetItem*> rows = list->selectedItems();
    return rows.isEmpty() ? std::string() : rows.first()->data(0, kFolderRole).toByteArray().toStdString();
}

void CLevelListDlg::Choose()
{
    const std::string level = Selected();
    if (level.empty())
        return;
    load_(level, leavePortable_);
    accept();
}

void CLevelListDlg::ExportText()
{
    const std::string level = Selected();
    if (!level.empty())
        GameCalls::ExportLevelTexts(level);
}
