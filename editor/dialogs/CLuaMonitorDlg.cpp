#include "editor/dialogs/CLuaMonitorDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "editor/model/GameCalls.h"
#include "editor/model/ObjectNames.h"
#include "editor/widgets/CFieldList.h"
#include "platform/GameName.h"
#include "platform/GameText.h"

CLuaMonitorDlg::CLuaMonitorDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Lua Monitor v. 2.0");
    setModal(false);
    rows = new CFieldListModel(this);
    list = new QTreeView(this);
    list->setModel(rows);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->resizeSection(0, 125);
    list->header()->resizeSection(1, 39);
    list->header()->resizeSection(2, 250);
    backButton = new QPushButton("<< Back", this);
    pathEdit = new QLineEdit(this);
    pathEdit->setReadOnly(true);
    filterList = new QComboBox(this);
    filterList->addItem("All");
    filterList->setCurrentIndex(0);

    auto* top = new QHBoxLayout;
    top->addWidget(backButton);
    top->addWidget(pathEdit, 1);
    top->addWidget(new QLabel("Filter:", this));
    top->addWidget(filterList);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list, 1);
    resize(460, 520);

    connect(list, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) { Descend(index.row()); });
    connect(backButton, &QPushButton::clicked, this, [this] { Back(); });
    connect(filterList, &QComboBox::currentIndexChanged, this, [this](int position) { SetFilter(position); });
}

void CLuaMonitorDlg::FillFilter()
{
    // The game's classes, as the Game Objects tree lists them.
    std::map<std::string, std::string> classes;
    for (const GameCalls::GameObject& object : GameCalls::ListObjects())
        classes.emplace(GameName_Lower(object.objectClass), object.objectClass);
    const QSignalBlocker blocker(filterList);
    filterList->clear();
    filterList->addItem("All");
    for (const auto& [key, name] : classes)
        filterList->addItem(GameText_ToQt(name));
    // The class chosen before stays chosen while the game has it.
    int kept = 0;
    for (int i = 1; i < filterList->count() && !filter_.empty(); ++i)
        if (ObjectNames_Same(GameText_FromQt(filterList->itemText(i)), filter_))
            kept = i;
    filterList->setCurrentIndex(kept);
    if (kept == 0)
        filter_.clear();
}

void CLuaMonitorDlg::Open()
{
    FillFilter();
    path_.clear();
    FillRows();
    show();
    raise();
    activateWindow();
}

void CLuaMonitorDlg::FillRows()
{
    const auto fields = LuaWalkTable(path_);
    std::vector<CFieldRow> found = fields ? CFieldList_Rows(*fields, true) : std::vector<CFieldRow>{};
    // At the top, a filter keeps the tables of its class.
    if (path_.empty() && !filter_.empty()) {
        std::vector<CFieldRow> kept;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const auto& className = (*fields)[i].className;
            if (found[i].group == 3 && className && ObjectNames_Same(*className, filter_))
                kept.push_back(std::move(found[i]));
        }
        found.swap(kept);
    }
    CFieldList_Sort(found);
    rows->SetRows(std::move(found));
    pathEdit->setText(GameText_ToQt(Path()));
}

void CLuaMonitorDlg::Descend(int index)
{
    if (index < 0 || index >= static_cast<int>(rows->Rows().size()))
        return;
    const CFieldRow& row = rows->Rows()[static_cast<std::size_t>(index)];
    if (row.group != 3 || !row.reachable)
        return;
    path_.push_back(row.key);
    FillRows();
}

void CLuaMonitorDlg::Back()
{
    if (!path_.empty())
        path_.pop_back();
    FillRows();
}

void CLuaMonitorDlg::SetFilter(int position)
{
    filter_ = position <= 0 ? std::string() : GameText_FromQt(filterList->itemText(position));
    FillRows();
}
