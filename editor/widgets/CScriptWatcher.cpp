#include "editor/widgets/CScriptWatcher.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <string_view>
#include <utility>

#include "editor/model/ScriptReload.h"

namespace {

// None for a file that cannot be read (being replaced, or gone).
std::optional<std::size_t> HashOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::hash<std::string_view>{}(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

bool IsScript(const QString& path)
{
    return ScriptReload_Takes(path.toStdString());
}

}  // namespace

CScriptWatcher::CScriptWatcher(std::function<void(const QString&)> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed))
{
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] { Settle(); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) { Touched(path); });
    // A new file, or one an editor saved by writing a new file and renaming
    // it over the old one (the old watch is gone with the old file).
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString& folder) { FolderChanged(folder); });
}

void CScriptWatcher::FolderChanged(const QString& folder)
{
    const QStringList watched = watcher_.files();
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        const QString path = QDir(folder).filePath(name);
        const bool followed = seen_.count(path) != 0;
        if (!watched.contains(path) && IsScript(path) && (followed || wholeFolders_.contains(folder)))
            Touched(path);
    }
}

void CScriptWatcher::Watch(const QString& folder)
{
    AddFolder(folder);
    QDirIterator below(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (below.hasNext())
        AddFolder(below.next());
}

void CScriptWatcher::WatchFile(const QString& path)
{
    if (seen_.count(path))
        return;
    watcher_.addPath(QFileInfo(path).absolutePath());
    seen_[path] = HashOf(path);
    if (QFileInfo::exists(path))
        watcher_.addPath(path);
}

void CScriptWatcher::AddFolder(const QString& folder)
{
    watcher_.addPath(folder);
    wholeFolders_.insert(folder);
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        const QString path = QDir(folder).filePath(name);
        if (IsScript(path))
            AddFile(path);
    }
}

void CScriptWatcher::AddFile(const QString& path)
{
    seen_[path] = HashOf(path);
    watcher_.addPath(path);
}

void CScriptWatcher::Saved(const QString& path)
{
    Touched(QFileInfo(path).absoluteFilePath());
}

void CScriptWatcher::Touched(const QString& path)
{
    pending_.insert(path);
    settle_.start();
}

void CScriptWatcher::Settle()
{
    settle_.stop();
    const QSet<QString> pending = std::exchange(pending_, {});
    for (const QString& path : pending) {
        const auto hash = HashOf(path);
        if (!hash)
            continue;
        if (!watcher_.files().contains(path))
            watcher_.addPath(path);
        const auto known = seen_.find(path);
        const bool same = known != seen_.end() && known->second == *hash;
        seen_[path] = *hash;
        if (!same && enabled_)
            changed_(path);
    }
}
