#include "editor/dialogs/CDataBrowserDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <vector>

#include "editor/model/GameCalls.h"
#include "editor/widgets/CAppearancePreview.h"
#include "editor/widgets/FileTree.h"
#include "platform/GameName.h"
#include "platform/GameText.h"
#include "platform/ToolLauncher.h"

namespace {

struct ModeFiles {
    const char* root;
    std::vector<const char*> extensions;
    CDataBrowserDlg::Image image;
};

const ModeFiles& Files(CDataBrowserDlg::Mode mode)
{
    static const ModeFiles graphics = {
        "Data/Graphic/", {".avi", ".tga", ".anm", ".spx", ".sp8", ".bgz"}, CDataBrowserDlg::kGraphicFile};
    static const ModeFiles sounds = {"Data/Sound/", {".wav", ".mp3"}, CDataBrowserDlg::kSoundFile};
    return mode == CDataBrowserDlg::kGraphics ? graphics : sounds;
}

// An extension counts wherever it stands after the name's first character.
bool Listed(const std::string& name, const ModeFiles& files)
{
    const std::string lower = GameName_Lower(name);
    return std::any_of(files.extensions.begin(), files.extensions.end(),
                       [&](const char* extension) { return lower.find(extension, 1) != std::string::npos; });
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
    FileTree::Prepare(tree);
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

    FileTree::List(tree, nullptr, std::string(Files(mode_).root) + "*.*", FileImage(), false);
    FileTree::Find(tree, DataBrowser_RememberedPath(), [this](QTreeWidgetItem* folder) { Activate(folder); });
    std::size_t start = 0;
    while (start <= preset.size()) {
        const std::size_t end = std::min(preset.find(';', start), preset.size());
        if (end > start)
            chosen->addItem(GameText_ToQt(preset.substr(start, end - start)));
        start = end + 1;
    }
}

FileTree::FileImage CDataBrowserDlg::FileImage() const
{
    const ModeFiles& files = Files(mode_);
    return [&files](const std::string& name) { return Listed(name, files) ? files.image : -1; };
}

std::string CDataBrowserDlg::PathOf(const QTreeWidgetItem* item, char separator)
{
    return FileTree::Path(item, separator);
}

void CDataBrowserDlg::Activate(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const std::string root = Files(mode_).root;
    const auto pattern = [&root](const std::string& path) { return root + path + "\\*.*"; };
    if (FileTree::Toggle(tree, item, pattern, FileImage(), false))
        return;
    value_ = PathOf(item, '/');
    // A sound is named without its extension.
    if (mode_ == kSound)
        value_ = value_.substr(0, value_.size() >= 4 ? value_.size() - 4 : 0);
    accept();
}

void CDataBrowserDlg::PreviewOrPlay()
{
    if (mode_ == kGraphics) {
        if (CAppearancePreview::SpriteBuilderPresent() && LaunchTool("Data/sprbuilder.exe", "Data/"))
            return;
        // Without a sprite builder that runs here the engine draws the chosen graphic.
        const QTreeWidgetItem* item = tree->currentItem();
        if (!item || FileTree::Image(item) != kGraphicFile)
            return;
        delete preview_;
        preview_ = new CAppearancePreview({Files(mode_).root + PathOf(item, '/')}, this);
        preview_->ShowBeside(this);
        return;
    }
    if (const QTreeWidgetItem* item = tree->currentItem())
        GameCalls::PlaySound("Data/Sound/" + PathOf(item, '/'));
}

void CDataBrowserDlg::AddChosen()
{
    const QTreeWidgetItem* item = tree->currentItem();
    if (!item)
        return;
    std::string name = PathOf(item, '/');
    name = GameName_Lower(name);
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
