#include "editor/widgets/FileTree.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <strings.h>
#include <vector>

#include "GSys/Files/GFileManager.h"
#include "platform/GameText.h"

namespace FileTree {

namespace {

constexpr int kImageRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

QIcon ImageIcon(int image)
{
    QStyle* style = QApplication::style();
    if (image == kClosedFolder)
        return style->standardIcon(QStyle::SP_DirClosedIcon);
    if (image == kOpenedFolder)
        return style->standardIcon(QStyle::SP_DirOpenIcon);
    return style->standardIcon(QStyle::SP_FileIcon);
}

void SetImage(QTreeWidgetItem* item, int image)
{
    item->setData(0, kImageRole, image);
    item->setIcon(0, ImageIcon(image));
}

}  // namespace

void Prepare(QTreeWidget* tree)
{
    tree->setHeaderHidden(true);
    tree->setExpandsOnDoubleClick(false);
}

bool List(QTreeWidget* tree, QTreeWidgetItem* parent, const std::string& pattern, const FileImage& fileImage,
          bool byName)
{
    std::vector<QTreeWidgetItem*> added;
    GFileManager& files = GFileManager::Instance();
    GFindHandle* find = files.FindFirst(pattern.c_str());
    for (bool more = find != nullptr; more; more = files.FindNext(find)) {
        const std::string name = files.FindGetName(find);
        if (name.empty() || name[0] == '.')
            continue;
        const int image = files.FindIsDirectory(find) ? kClosedFolder : fileImage(name);
        if (image < 0)
            continue;
        auto* item = new QTreeWidgetItem({GameText_ToQt(name)});
        item->setData(0, kNameRole, QByteArray::fromStdString(name));
        SetImage(item, image);
        added.push_back(item);
    }
    files.FindClose(find);
    if (byName)
        std::sort(added.begin(), added.end(),
                  [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return Name(a) < Name(b); });
    std::stable_sort(added.begin(), added.end(),
                     [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return Image(a) < Image(b); });
    for (QTreeWidgetItem* item : added)
        parent ? parent->addChild(item) : tree->addTopLevelItem(item);
    return !added.empty();
}

bool Toggle(QTreeWidget* tree, QTreeWidgetItem* item, const std::function<std::string(const std::string&)>& pattern,
            const FileImage& fileImage, bool byName)
{
    if (Image(item) == kClosedFolder) {
        qDeleteAll(item->takeChildren());
        if (List(tree, item, pattern(Path(item, '\\')), fileImage, byName)) {
            SetImage(item, kOpenedFolder);
            item->setExpanded(true);
        }
        return true;
    }
    if (Image(item) == kOpenedFolder) {
        SetImage(item, kClosedFolder);
        item->setExpanded(false);
        return true;
    }
    return false;
}

int Image(const QTreeWidgetItem* item)
{
    return item->data(0, kImageRole).toInt();
}

std::string Name(const QTreeWidgetItem* item)
{
    return item->data(0, kNameRole).toByteArray().toStdString();
}

std::string Path(const QTreeWidgetItem* item, char separator)
{
    std::string path;
    for (; item; item = item->parent())
        path = path.empty() ? Name(item) : Name(item) + separator + path;
    return path;
}

void Find(QTreeWidget* tree, const std::string& path, const std::function<void(QTreeWidgetItem*)>& open)
{
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* selected = nullptr;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string level = path.substr(start, end - start);
        if (parent && Image(parent) == kClosedFolder)
            open(parent);
        QTreeWidgetItem* found = nullptr;
        const int count = parent ? parent->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < count && !found; ++i) {
            QTreeWidgetItem* item = parent ? parent->child(i) : tree->topLevelItem(i);
            if (strcasecmp(Name(item).c_str(), level.c_str()) == 0)
                found = item;
        }
        if (!found)
            break;
        selected = parent = found;
        start = end + 1;
    }
    if (selected)
        tree->setCurrentItem(selected);
}

}  // namespace FileTree
