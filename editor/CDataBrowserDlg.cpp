#include "editor/CDataBrowserDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <vector>

#include "GSys/Files/GFileManager.h"
#include "GSys/Lua/GLua.h"
#include "platform/GameText.h"
#include "platform/ToolLauncher.h"

namespace {

constexpr int kImageRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;  // the name's game bytes

struct ModeFiles {
    const char* root;
    std::vector<const char*> extensions;
    CDataBrowserDlg::Image image;
};

const ModeFiles& Files(CDataBrowserDlg::Mode mode)
{
    static const ModeFiles graphics = {
        "Data/Graphic/", {".avi", ".tga", ".anm", ".spx", ".bgz"}, CDataBrowserDlg::kGraphicFile};
    static const ModeFiles sounds = {"Data/Sound/", {".wav", ".mp3"}, CDataBrowserDlg::kSoundFile};
    return mode == CDataBrowserDlg::kGraphics ? graphics : sounds;
}

// An extension counts wherever it stands after the name's first character.
bool Listed(const std::string& name, const ModeFiles& files)
{
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::any_of(files.extensions.begin(), files.extensions.end(),
                       [&](const char* extension) { return lower.find(extension, 1) != std::string::npos; });
}

QIcon ImageIcon(int image)
{
    QStyle* style = QApplication::style();
    switch (image) {
    case CDataBrowserDlg::kClosedFolder: return style->standardIcon(QStyle::SP_DirClosedIcon);
    case CDataBrowserDlg::kOpenedFolder: return style->standardIcon(QStyle::SP_DirOpenIcon);
    case CDataBrowserDlg::kSoundFile: return style->standardIcon(QStyle::SP_MediaVolume);
    default: return style->standardIcon(QStyle::SP_FileIcon);
    }
}

void SetImage(QTreeWidgetItem* item, int image)
{
    item->setData(0, kImageRole, image);
    item->setIcon(0, ImageIcon(image));
}

int ImageOf(const QTreeWidgetItem* item)
{
    return item->data(0, kImageRole).toInt();
}

std::string NameOf(const QTreeWidgetItem* item)
{
    return item->data(0, kNameRole).toByteArray().toStdString();
}

}  // namespace

std::string& DataBrowser_RememberedPath()
{
    static std::string path;
    return path;
}

CDataBrowserDlg::CDataBrowserDlg(Mode mode, const std::string& preset, QWidget* parent)
    : QDialog(parent), mode_(mode)
{
    setWindowTitle("Data Resources");
    tree = new QTreeWidget(this);
    tree->setHeaderHidden(true);
    chosen = new QListWidget(this);
    previewPlay = new QPushButton("Preview | Play", this);
    add = new QPushButton(">>", this);
    remove = new QPushButton("<<", this);
    blank = new QPushButton("Blank", this);
    auto* ok = new QPushButton("OK", this);
    auto* cancel = new QPushButton("Cancel", this);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addWidget(tree, 3);
    lists->addLayout(middle);
    lists->addWidget(chosen, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previewPlay);
    buttons->addWidget(blank);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(buttons);
    resize(520, 440);

    connect(tree, &QTreeWidget::itemDoubleClicked, [this](QTreeWidgetItem* item) { Activate(item); });
    connect(tree, &QTreeWidget::currentItemChanged, [](QTreeWidgetItem* item) {
        if (item)
            DataBrowser_RememberedPath() = PathOf(item, '/');
    });
    connect(previewPlay, &QPushButton::clicked, [this] { PreviewOrPlay(); });
    connect(add, &QPushButton::clicked, [this] { AddChosen(); });
    connect(remove, &QPushButton::clicked, [this] { RemoveChosen(); });
    connect(blank, &QPushButton::clicked, [this] { Blank(); });
    connect(ok, &QPushButton::clicked, [this] { Accept(); });
    connect(cancel, &QPushButton::clicked, [this] { reject(); });

    List(nullptr, std::string(Files(mode_).root) + "*.*");
    FindRemembered();
    std::size_t start = 0;
    while (start <= preset.size()) {
        const std::size_t end = std::min(preset.find(';', start), preset.size());
        if (end > start)
            chosen->addItem(GameText_ToQt(preset.substr(start, end - start)));
        start = end + 1;
    }
}

bool CDataBrowserDlg::List(QTreeWidgetItem* parent, const std::string& pattern)
{
    const ModeFiles& files = Files(mode_);
    std::vector<QTreeWidgetItem*> added;
    GFileManager& manager = GFileManager::Instance();
    GFindHandle* find = manager.FindFirst(pattern.c_str());
    for (bool more = find != nullptr; more; more = manager.FindNext(find)) {
        const std::string name = manager.FindGetName(find);
        if (name.empty() || name[0] == '.')
            continue;
        const bool folder = manager.FindIsDirectory(find);
        if (!folder && !Listed(name, files))
            continue;
        auto* item = new QTreeWidgetItem({GameText_ToQt(name)});
        item->setData(0, kNameRole, QByteArray::fromStdString(name));
        SetImage(item, folder ? kClosedFolder : files.image);
        added.push_back(item);
    }
    manager.FindClose(find);
    std::stable_sort(added.begin(), added.end(),
                     [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return ImageOf(a) < ImageOf(b); });
    for (QTreeWidgetItem* item : added)
        parent ? parent->addChild(item) : tree->addTopLevelItem(item);
    return !added.empty();
}

std::string CDataBrowserDlg::PathOf(const QTreeWidgetItem* item, char separator)
{
    std::string path;
    for (; item; item = item->parent())
        path = path.empty() ? NameOf(item) : NameOf(item) + separator + path;
    return path;
}

void CDataBrowserDlg::Activate(QTreeWidgetItem* item)
{
    if (!item)
        return;
    switch (ImageOf(item)) {
    case kClosedFolder:
        qDeleteAll(item->takeChildren());
        if (List(item, Files(mode_).root + PathOf(item, '\\') + "\\*.*")) {
            SetImage(item, kOpenedFolder);
            item->setExpanded(true);
        }
        break;
    case kOpenedFolder:
        SetImage(item, kClosedFolder);
        item->setExpanded(false);
        break;
    default: {
        value_ = PathOf(item, '/');
        // A sound is named without its extension.
        if (mode_ == kSound)
            value_ = value_.substr(0, value_.size() >= 4 ? value_.size() - 4 : 0);
        accept();
    }
    }
}

void CDataBrowserDlg::FindRemembered()
{
    const std::string& remembered = DataBrowser_RememberedPath();
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* found = nullptr;
    std::size_t start = 0;
    while (start < remembered.size()) {
        const std::size_t end = std::min(remembered.find('/', start), remembered.size());
        const std::string level = remembered.substr(start, end - start);
        found = nullptr;
        const int count = parent ? parent->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < count && !found; ++i) {
            QTreeWidgetItem* item = parent ? parent->child(i) : tree->topLevelItem(i);
            if (NameOf(item) == level)
                found = item;
        }
        if (!found)
            break;
        if (end < remembered.size() && ImageOf(found) == kClosedFolder)
            Activate(found);
        parent = found;
        start = end + 1;
    }
    if (parent)
        tree->setCurrentItem(parent);
}

void CDataBrowserDlg::PreviewOrPlay()
{
    if (mode_ == kGraphics) {
        LaunchTool("Data/sprbuilder.exe", "Data/");
        return;
    }
    if (const QTreeWidgetItem* item = tree->currentItem())
        LuaDoString("GS_Sound(%s,100,0)", LuaQuote("Data/Sound/" + PathOf(item, '/')).c_str());
}

void CDataBrowserDlg::AddChosen()
{
    const QTreeWidgetItem* item = tree->currentItem();
    if (!item)
        return;
    std::string name = PathOf(item, '/');
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (std::size_t at; (at = name.find(".wav")) != std::string::npos;)
        name.erase(at, 4);
    if (!name.empty())
        chosen->addItem(GameText_ToQt(name));
}

void CDataBrowserDlg::RemoveChosen()
{
    const int row = chosen->currentRow();
    if (row < 0)
        return;
    delete chosen->takeItem(row);
    if (chosen->count() > 0)
        chosen->setCurrentRow(std::min(row, chosen->count() - 1));
}

void CDataBrowserDlg::Blank()
{
    value_.clear();
    accept();
}

void CDataBrowserDlg::Accept()
{
    value_.clear();
    for (int i = 0; i < chosen->count(); ++i)
        value_ += (i ? ";" : "") + GameText_FromQt(chosen->item(i)->text());
    accept();
}

std::optional<std::string> CDataBrowserDlg::Choose(Mode mode, const std::string& preset, QWidget* parent)
{
    CDataBrowserDlg chooser(mode, preset, parent);
    if (chooser.exec() != QDialog::Accepted)
        return std::nullopt;
    return chooser.Value();
}
