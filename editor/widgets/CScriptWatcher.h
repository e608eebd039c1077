// Watches the game's scripts for saves, from the built-in editor or any
// other: every ".lua" and ".scr" of a watched folder (the game's own script
// folders, which it never writes), and single files a designer opened (a
// level's files are also written by the game itself, so only those). A file
// is reported once its writes have settled and only when its bytes differ
// from the last ones seen, so one save that an editor makes in several
// steps (or that two paths report) is taken once.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>

class CScriptWatcher : public QObject {
public:
    // `changed` gets the file's absolute path.
    explicit CScriptWatcher(std::function<void(const QString& path)> changed, QObject* parent = nullptr);

    // Watches the folder and every folder below it, new scripts in them
    // too; their scripts' bytes now are the ones later saves are compared with.
    void Watch(const QString& folder);
    // Watches one file (absolute), also one that does not exist yet.
    void WatchFile(const QString& path);
    // A save the program made itself (no need to wait for the system's word).
    void Saved(const QString& path);
    // Off: changes are still followed but not reported.
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool Enabled() const { return enabled_; }
    // Reports what is pending now instead of after the pause (tests).
    void Settle();

    // Milliseconds a file must stay still before it is read.
    static constexpr int kSettleMs = 250;

private:
    void AddFolder(const QString& folder);
    void AddFile(const QString& path);
    void Touched(const QString& path);
    void FolderChanged(const QString& folder);

    std::function<void(const QString&)> changed_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QSet<QString> pending_;
    // Every file followed -> the hash of its bytes last seen (none before
    // it was first read).
    std::map<QString, std::optional<std::size_t>> seen_;
    QSet<QString> wholeFolders_;  // folders whose new scripts count too
    bool enabled_ = true;
};
