// "Data Resources": the graphics under "Data/Graphic/" or the sounds under
// "Data/Sound/" as a tree (loose files and pack entries alike), a graphic
// shown with the sprite builder, a sound played; and a chooser that returns
// one name, or the names of its list joined by ";".
#pragma once

#include <QDialog>
#include <QPointer>
#include <optional>
#include <string>

#include "editor/widgets/CAppearancePreview.h"
#include "editor/widgets/FileTree.h"

class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CDataBrowserDlg : public QDialog {
public:
    enum Mode { kGraphics = 0, kSound = 1 };
    // Tree images, also kept as each item's data.
    enum Image { kGraphicFile = 0, kClosedFolder = FileTree::kClosedFolder, kOpenedFolder = FileTree::kOpenedFolder, kSoundFile = 5 };

    // preset: names separated by ";" for the chosen list.
    CDataBrowserDlg(Mode mode, const std::string& preset, QWidget* parent = nullptr);

    // The modal chooser: the value after OK or Blank, nothing after Cancel.
    static std::optional<std::string> Choose(Mode mode, const std::string& preset, QWidget* parent);

    // After OK: the chosen name or names; empty after Blank or Cancel.
    const std::string& Value() const { return value_; }

    // Double click: a file is chosen, a closed folder opened, an opened one closed.
    void Activate(QTreeWidgetItem* item);
    void PreviewOrPlay();
    void AddChosen();
    void RemoveChosen();
    void Blank();
    void Accept();

    // The engine's picture of the last graphic previewed; null before one.
    CAppearancePreview* Preview() const { return preview_; }

    // An item's path below the root, its levels joined by separator.
    static std::string PathOf(const QTreeWidgetItem* item, char separator);

    QTreeWidget* tree = nullptr;
    QListWidget* chosen = nullptr;
    QPushButton* previewPlay = nullptr;
    QPushButton* add = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* blank = nullptr;

private:
    // The image of a file this mode lists, -1 for the others.
    FileTree::FileImage FileImage() const;

    Mode mode_;
    std::string value_;
    QPointer<CAppearancePreview> preview_;  // it deletes itself when closed
};

// The path the browser and the script tree's "Processes" tab select again
// when they open (levels joined by "/"); it lasts while the editor runs.
std::string& DataBrowser_RememberedPath();
