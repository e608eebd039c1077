// The editor's script editor: the game's Lua scripts, objects' ".scr" files
// and dialog texts, one tab per file, Lua colouring, line numbers, find and
// replace, and a bar that offers to jump to the place of a script error.
// A file is written back as it was read: Windows-1250, each line's own line
// end, a missing final line end kept, so an unedited file saves unchanged.
#pragma once

#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class CScriptPage;

class CScriptEditor : public QMainWindow {
    Q_OBJECT

public:
    explicit CScriptEditor(QWidget* parent = nullptr);

    // Opens `path` in a new tab, or brings its tab forward, and puts the
    // cursor on `line` (1-based; 0 keeps it). False, with a message, when the
    // file cannot be read. A path Lua shortened ("...tail") finds an open tab.
    bool Open(const QString& path, int line = 0);
    // An empty tab for a file not made yet (an object's script before its
    // first save), written where `path` says when saved; the file's tab
    // when it exists. False, with a message, when its folder is missing.
    bool Create(const QString& path);
    // Shows the message of a script error with a button that opens its place.
    void OfferJump(const QString& file, int line, const QString& message);

    // Each answers for the current tab; false when nothing was done.
    bool Save();
    bool SaveAll();
    bool CloseTab(int index);
    // Asks about every modified tab, as closing the window does; false when
    // the designer cancels (or a save failed), and the window stays.
    bool MayClose();
    // When there is no time to ask (the program is being stopped): each
    // modified tab's text as it would be saved, into `folder` under its file
    // name. The paths written.
    QStringList KeepUnsaved(const QString& folder);
    void GoToLine(int line);
    // Finds the next (or previous) match of the find field, from the cursor
    // and round the end of the file.
    bool FindNext(bool backward = false);
    // Replaces the selected match and finds the next one.
    void ReplaceNext();
    // Every match, as one step to undo; returns how many were replaced.
    int ReplaceAll();
    void ShowFind(bool withReplace);

    // Compares each open file with the disk (the watcher calls it when a
    // file changed): a file another program changed is read again; with
    // unsaved edits in its tab, only when the designer says so.
    void CheckDisk();

    int Count() const;
    QPlainTextEdit* Text(int index) const;
    QString PathOf(int index) const;
    QTabWidget* tabs = nullptr;
    QLineEdit* findText = nullptr;
    QLineEdit* replaceText = nullptr;
    QCheckBox* caseSensitive = nullptr;
    QWidget* jumpBar = nullptr;
    QLabel* jumpMessage = nullptr;

signals:
    void saved(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AddPage(const QString& path, const std::string& bytes);
    CScriptPage* Page(int index) const;
    CScriptPage* Current() const;
    bool SavePage(CScriptPage* page);
    // Asks before a modified page is dropped; false to keep it.
    bool MayDrop(CScriptPage* page);
    void UpdateTitle(CScriptPage* page);
    void AskLine();
    QWidget* MakeFindBar();
    QWidget* MakeJumpBar();
    void MakeMenus();

    // Watches the open files and their folders (an editor that saves by
    // renaming a new file over the old one drops the file's own watch).
    void Watch(const QString& path);
    void DiskChanged(CScriptPage* page, const std::string& bytes);

    QFileSystemWatcher disk_;
    QTimer diskSettle_;  // changes come in bursts: checked once they settle
    bool checking_ = false;
    QWidget* findBar_ = nullptr;
    QWidget* replaceRow_ = nullptr;
    QString jumpFile_;
    int jumpLine_ = 0;
};
