#include "editor/CTools.h"

#include <QFile>
#include <QFileDialog>
#include <filesystem>

#include "editor/CMessage.h"
#include "platform/GameText.h"
#include "platform/PathResolver.h"
#include "platform/ToolLauncher.h"

namespace fs = std::filesystem;

namespace {

std::function<void(const std::string&)> gEditHook;
std::function<std::optional<std::string>(bool, const std::string&)> gResourceHook;
std::function<std::optional<QString>()> gTemplateHook;

// The folder on disk, absolute; none when the tree has no such folder.
std::optional<fs::path> Folder(const char* path)
{
    const auto found = PathResolver::instance().find(path);
    if (!found || !fs::is_directory(*found))
        return std::nullopt;
    return fs::absolute(*found);
}

}  // namespace

void CTools_EditFile(const std::string& commandLine)
{
    if (gEditHook)
        gEditHook(commandLine);
    else
        LaunchTool(commandLine, "", true);
}

void CTools_SetEditHook(std::function<void(const std::string&)> hook)
{
    gEditHook = std::move(hook);
}

std::optional<std::string> CTools_ResourceName(const std::string& root, const std::string& file, bool sound)
{
    const fs::path relative = fs::weakly_canonical(file).lexically_relative(fs::weakly_canonical(root));
    const std::string name = relative.generic_string();
    if (name.empty() || name == "." || relative.begin()->string() == "..")
        return std::nullopt;
    // Sounds are named without their extension (".wav", ".mp3").
    if (sound)
        return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
    return name;
}

std::optional<std::string> CTools_ChooseResource(QWidget* parent, bool sound, const std::string& preset)
{
    if (gResourceHook)
        return gResourceHook(sound, preset);
    const char* rootName = sound ? "Data/Sound/" : "Data/Graphic/";
    const auto root = Folder(rootName);
    if (!root) {
        CMessage_Show(parent, QString("There is no folder %1 to choose from.").arg(rootName));
        return std::nullopt;
    }
    QFileDialog dialog(parent, "Data Resources", QString::fromStdString(root->string()));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({sound ? "Sounds (*.wav *.mp3)" : "Graphics (*.avi *.tga *.anm *.spx *.bgz)", "All files (*)"});
    // The first of the preset's names ("a;b"), as it lies on disk.
    const std::string first = preset.substr(0, preset.find(';'));
    if (!first.empty()) {
        const auto found = PathResolver::instance().find(std::string(rootName) + first + (sound ? ".wav" : ""));
        if (found)
            dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(found->string())));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    const auto name = CTools_ResourceName(root->string(), QFile::encodeName(chosen).toStdString(), sound);
    if (!name)
        CMessage_Show(parent, QString("%1 is not below %2: choose a file there.").arg(chosen, rootName));
    return name;
}

void CTools_SetResourceHook(std::function<std::optional<std::string>(bool, const std::string&)> hook)
{
    gResourceHook = std::move(hook);
}

std::optional<QString> CTools_TemplatePath(QWidget* parent)
{
    if (gTemplateHook)
        return gTemplateHook();
    const auto templates = Folder("Logic/Other/Templates");
    QFileDialog dialog(parent, "Save As", templates ? QString::fromStdString(templates->string()) : QString());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("tml");
    dialog.setNameFilter("Template (*.tml)");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

void CTools_SetTemplateHook(std::function<std::optional<QString>()> hook)
{
    gTemplateHook = std::move(hook);
}
