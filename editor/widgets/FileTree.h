// A folder of the data tree shown in a tree widget, listed level by level
// through the file manager (loose files and pack entries alike) as the
// designer opens folders. Each item keeps its image number (closed or
// opened folder, or the file's kind) and its name's game bytes.
#pragma once

#include <functional>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace FileTree {

constexpr int kClosedFolder = 3;
constexpr int kOpenedFolder = 4;

// A tree ready for these listings: no header, and folders opened and
// closed by Toggle alone (Qt's own expansion on double click is off).
void Prepare(QTreeWidget* tree);

// A listed file's image, or -1 for a file that is not shown.
using FileImage = std::function<int(const std::string& name)>;

// Adds pattern's matches under parent (the tree's top when null), skipping
// names that begin with "."; folders get kClosedFolder. The new items are
// sorted by name when byName, then by image (stable). True when any was added.
bool List(QTreeWidget* tree, QTreeWidgetItem* parent, const std::string& pattern, const FileImage& fileImage,
          bool byName);
// Opens a closed folder (its children listed anew from the pattern its path
// makes) or closes an opened one; false for a file.
bool Toggle(QTreeWidget* tree, QTreeWidgetItem* item, const std::function<std::string(const std::string&)>& pattern,
            const FileImage& fileImage, bool byName);

int Image(const QTreeWidgetItem* item);
std::string Name(const QTreeWidgetItem* item);
// The item's path below the root, its levels joined by separator.
std::string Path(const QTreeWidgetItem* item, char separator);
// Selects the item of a remembered path ("a/b/c", levels matched without
// regard to case), opening the closed folders on the way with open.
void Find(QTreeWidget* tree, const std::string& path, const std::function<void(QTreeWidgetItem*)>& open);

}  // namespace FileTree
