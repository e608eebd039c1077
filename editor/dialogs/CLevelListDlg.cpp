/*
 * A level chooser. The list is filled from LevelList_Read with each level's folder and display
 * name, and it selects the current level (compared without case) or else the first row. OK, a
 * double click or Enter in the list passes the selected folder and the leave-portable flag to the
 * load callback and then closes the dialog. Text Export runs the game's text export for the
 * selected level and reports which files in three watched folders changed, by comparing folder
 * stamps taken before and after the call.
 */
#include "editor/dialogs/CLevelListDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editor/model/FolderStamps.h"
#include "editor/model/GameCalls.h"
#include "editor/model/LevelList.h"
#include "editor/widgets/CMessage.h"
#include "platform/GameName.h"
#include "platform/GameText.h"

namespace {

// The level's name as it is on disk, kept beside its shown text.
constexpr int kFolderRole = Qt::UserRole;

}  // namespace

CLevelListDlg::CLevelListDlg(bool leavePortable, std::function<void(const std::string&, bool)> load, QWidget* parent,
                             const std::string& current)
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
    auto* cancel = new QPushButton("Cancel", this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(leavePortableBox);
    buttons->addStretch();
    buttons->addWidget(textExport);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addLayout(buttons);
    resize(340, 380);

    // The flag follows the checkbox at once, so Choose passes the state shown.
    connect(leavePortableBox, &QCheckBox::toggled, [this](bool on) { leavePortable_ = on; });
    connect(ok, &QPushButton::clicked, [this] { Choose(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list, &QTreeWidget::itemDoubleClicked, [this] { Choose(); });
    // Enter in the list opens the level, as OK does (not "activation",
    // which some desktops give a single click).
    list->installEventFilter(this);
    connect(textExport, &QPushButton::clicked, [this] { ExportText(); });
    // Text Export is usable only while a row is selected; the state is also set once after Fill,
    // which may leave an empty list with no selection.
    connect(list, &QTreeWidget::itemSelectionChanged, [this] { textExport->setEnabled(!Selected().empty()); });
    Fill(current);
    textExport->setEnabled(!Selected().empty());
    list->setFocus();
}

void CLevelListDlg::Fill(const std::string& current)
{
    QTreeWidgetItem* chosen = nullptr;
    for (const LevelEntry& level : LevelList_Read()) {
        auto* row = new QTreeWidgetItem(list, {GameText_ToQt(level.folder), GameText_ToQt(level.displayName)});
        // The on-disk name is stored as raw bytes, so Selected returns it without converting the
        // shown text back.
        row->setData(0, kFolderRole, QByteArray::fromStdString(level.folder));
        // The first row whose folder matches, ignoring case, is chosen; for example current
        // "LEVEL1" selects "level1". No match or an empty current falls back to the first row, and
        // an empty list selects nothing.
        if (!chosen && !current.empty() && GameName_Lower(level.folder) == GameName_Lower(current))
            chosen = row;
    }
    if (!chosen)
        chosen = list->topLevelItem(0);
    if (chosen)
        list->setCurrentItem(chosen);
}

bool CLevelListDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Return and keypad Enter are both taken and consumed, so the list does not act on them as
    // well.
    if (watched == list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::string CLevelListDlg::Selected() const
{
    const QList<QTreeWidgetItem*> rows = list->selectedItems();
    // The folder of the first selected row is returned, or "" when no row is selected.
    return rows.isEmpty() ? std::string() : rows.first()->data(0, kFolderRole).toByteArray().toStdString();
}

void CLevelListDlg::Choose()
{
    const std::string level = Selected();
    // With no selection the dialog stays open; otherwise the load runs before accept closes it.
    if (level.empty())
        return;
    load_(level, leavePortable_);
    accept();
}

void CLevelListDlg::ExportText()
{
    const std::string level = Selected();
    if (level.empty())
        return;
    // Where the game writes them is its own affair: the folders it is
    // likely to use are watched.
    const std::vector<std::string> folders = {"data/levels/" + level, "Data/Text", "Data/Text/Polish"};
    // The stamps are taken before the export, so ChangedSince lists only files written or changed
    // during the call.
    std::vector<FolderStamps> before;
    for (const std::string& folder : folders)
        before.push_back(FolderStamps::Of(folder));
    const bool ran = GameCalls::ExportLevelTexts(level);
    QStringList written;
    for (std::size_t i = 0; i < folders.size(); ++i)
        for (const std::string& file : FolderStamps::Of(folders[i]).ChangedSince(before[i]))
            written << GameText_ToQt(file);
    // A failed run reports only the failure, even if files in the watched folders changed.
    if (!ran)
        CMessage_Show(this, "Text Export of " + GameText_ToQt(level) + " failed: see gsys.log.");
    else if (written.isEmpty())
        CMessage_Show(this, "Text Export of " + GameText_ToQt(level) + " wrote no new file (the texts were written before, "
                            "or the game keeps them elsewhere).");
    else
        CMessage_Show(this, "Text Export of " + GameText_ToQt(level) + " wrote:\n" + written.join("\n"));
}
