#include "editor/dialogs/CTools.h"

#include <QApplication>
#include <QFileDialog>
#include <QSettings>
#include <filesystem>

#include "editor/dialogs/CDataBrowserDlg.h"
#include "editor/model/ScriptFile.h"
#include "editor/widgets/CMessage.h"
#include "platform/GameText.h"
#include "platform/PathResolver.h"
#include "platform/ToolLauncher.h"

namespace fs = std::filesystem;

namespace {

std::function<void(const std::string&)> gEditHook;
std::function<bool(const QString&)> gScriptEditor;
std::function<void(const QString&)> gEditWatch;
const char* const kPreferBuiltInKey = "Scripts/BuiltInEditor";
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

// A message box over whatever window the designer works in.
void Say(const QString& text)
{
    CMessage_Show(QApplication::activeWindow(), text);
}

}  // namespace

void CTools_EditFile(const std::string& commandLine)
{
    if (gEditHook) {
        gEditHook(commandLine);
        return;
    }
    const std::size_t blank = commandLine.find(' ');
    const std::string program = commandLine.substr(0, blank);
    const std::string name = blank == std::string::npos ? std::string() : commandLine.substr(blank + 1);
    const ScriptFile file = ScriptFile_Locate(name);
    const QString path = QString::fromStdString(file.path.string());
    if (file.kind == ScriptFile::Kind::Extracted)
        Say(QString("%1 is read from a data pack; the editor opens a copy of it:\n%2\n"
                    "Changes to the copy are not saved into the pack.")
                .arg(GameText_ToQt(name), path));
    TextEditorStart start;
    if (!(CTools_PreferBuiltInEditor() && gScriptEditor)) {
        start = StartTextEditor(program, file.path.string(), "");
        if (start.started) {
            if (gEditWatch && file.kind != ScriptFile::Kind::Extracted)
                gEditWatch(path);
            return;
        }
    }
    // The built-in editor says itself why a file cannot be opened.
    if (gScriptEditor) {
        gScriptEditor(path);
        return;
    }
    QString tried;
    for (const std::string& way : start.tried)
        tried += "\n  " + QString::fromStdString(way);
    Say(QString("No text editor could open %1.\nTried:%2").arg(path, tried));
}

void CTools_SetEditHook(std::function<void(const std::string&)> hook)
{
    gEditHook = std::move(hook);
}

void CTools_SetScriptEditor(std::function<bool(const QString& path)> open)
{
    gScriptEditor = std::move(open);
}

void CTools_SetEditWatch(std::function<void(const QString& path)> watch)
{
    gEditWatch = std::move(watch);
}

bool CTools_PreferBuiltInEditor()
{
    return QSettings("Tarnwell", "KRE_Edit").value(kPreferBuiltInKey, false).toBool();
}

void CTools_SetPreferBuiltInEditor(bool prefer)
{
    QSettings("Tarnwell", "KRE_Edit").setValue(kPreferBuiltInKey, prefer);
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
