// "Logic Scripts": the game's script folders under "logic/", one tab each,
// as trees. A script opens in the text editor or is run again in the game;
// a class file or a template makes a new game object.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string>

class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

class CScriptsBar : public QWidget {
public:
    static constexpr int kTabs = 5;
    enum Tab { kMain = 0, kClasses = 1, kOthers = 2, kProcesses = 3, kTemplates = 4 };
    static constexpr int kWidth = 240;  // pixels

    // What the bar asks of the rest of the editor.
    struct Hooks {
        std::function<void(const std::string& gamePath)> editFile;  // in the text editor
        // An object made from a class; answers its name when the dialog closed.
        std::function<std::string(const std::string& object)> properties;
        std::function<bool(const std::string& object)> objectEditor;   // true when closed with OK
        std::function<void()> objectsChanged;
        // Puts a new object where the designer looks.
        std::function<void(const std::string& object)> placeNew;                          // the Game Objects tree
    };

    explicit CScriptsBar(Hooks hooks, QWidget* parent = nullptr);
    // As wide as the Game Objects bar, whatever the tabs would take.
    QSize sizeHint() const override;

    void SelectTab(int tab);
    // Double click: folders open and close, a file is edited.
    void Activate(QTreeWidgetItem* item);
    void Edit();
    void Load();
    void NewObject();

    // The selected file as "logic/<folder>/<levels joined by \>"; empty
    // when nothing is selected.
    std::string SelectedPath() const;
    // The file's name without its last four characters (".lua", ".tml").
    std::string SelectedBaseName() const;

    QTabBar* tabs = nullptr;
    QTreeWidget* tree = nullptr;

private:
    std::string Folder() const;
    std::string& Remembered(int tab);
    void ShowMenu(const QPoint& at);
    void NewFromClass(const std::string& path, const std::string& base, const std::string& name);
    void NewFromTemplate(const std::string& path, const std::string& base, const std::string& name);

    Hooks hooks_;
    std::array<std::string, kTabs> remembered_;
    long long counter_ = 0;  // used while the profile holds no number
};
