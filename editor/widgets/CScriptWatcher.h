// Watches the game's script folders for saved ".lua" and ".scr" files, from
// the built-in editor or any other: a file is reported once its writes have
// settled and only when its bytes differ from the last ones seen, so one
// save that an editor makes in several steps (or that two paths report) is
// taken once.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>

class CScriptWatcher : public QObject {
public:
    // `changed` gets the file's absolute path.
    explicit CScriptWatcher(std::function<void(const QString& path)> changed, QObject* parent = nullptr);

    // Watches the folder and every folder below it; their scripts' bytes
    // now are the ones later saves are compared with.
    void Watch(const QString& folder);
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

    std::function<void(const QString&)> changed_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QSet<QString> pending_;
    std::map<QString, std::size_t> seen_;  // path -> hash of its bytes
    bool enabled_ = true;
};
