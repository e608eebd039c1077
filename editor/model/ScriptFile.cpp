#include "editor/model/ScriptFile.h"

#include <QDir>
#include <QTemporaryDir>
#include "GSys/Core/GError.h"
#include "GSys/Files/GFileManager.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

// The process's scratch folder for copies out of packs, removed at exit.
const QTemporaryDir& Scratch()
{
    static const QTemporaryDir scratch(QDir::tempPath() + "/KRE_Edit-scripts-XXXXXX");
    return scratch;
}

}  // namespace

ScriptFile ScriptFile_Locate(const std::string& gamePath)
{
    const std::string normalized = PathResolver::normalize(gamePath);
    PathResolver& resolver = PathResolver::instance();
    if (const auto found = resolver.find(normalized); found && fs::is_regular_file(*found))
        return {ScriptFile::Kind::Disk, fs::absolute(*found)};
    const fs::path onDisk = fs::absolute(resolver.forWrite(normalized));
    // The copy stays inside the scratch folder whatever the path says.
    const fs::path inside = fs::path(normalized).lexically_normal().relative_path();
    if (!Scratch().isValid() || inside.empty() || *inside.begin() == "..")
        return {ScriptFile::Kind::New, onDisk};
    const fs::path copy = fs::path(Scratch().path().toStdString()) / inside;
    std::error_code error;
    fs::create_directories(copy.parent_path(), error);
    // A copy the designer asked for: a failure is logged, never counted by the brake.
    const GBrakeScope asked(GBrakeScope::Exempt);
    if (error || !GFileManager::Instance().ExtractFile(normalized.c_str(), copy.c_str()))
        return {ScriptFile::Kind::New, onDisk};
    return {ScriptFile::Kind::Extracted, copy};
}
