#include "editor/dialogs/CTools.h"

#include <QFileDialog>
#include <filesystem>

#include "editor/dialogs/CDataBrowserDlg.h"
#include "editor/widgets/CMessage.h"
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

std::optional<std::string> CTools_ChooseResource(QWidget* parent, bool sound, const std::string& preset)
{
    if (gResourceHook)
        return gResourceHook(sound, preset);
    return CDataBrowserDlg::Choose(sound ? CDataBrowserDlg::kSound : CDataBrowserDlg::kGraphics, preset, parent);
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
