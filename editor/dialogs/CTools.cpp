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

const char* const kPreferBuiltInKey = "Scripts/BuiltInEditor";
ScriptDesk* gScriptDesk = nullptr;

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

// The desktop of the machine the program runs on.
class RealDesktop : public ToolsDesktop {
public:
    void EditFile(const std::string& gamePath) override;
    std::optional<std::string> ChooseResource(QWidget* parent, bool sound, const std::string& preset) override;
    std::optional<QString> TemplatePath(QWidget* parent) override;
};

void RealDesktop::EditFile(const std::string& gamePath)
{
    const ScriptFile file = ScriptFile_Locate(gamePath);
    const QString path = QString::fromStdString(file.path.string());
    if (file.kind == ScriptFile::Kind::Extracted)
        Say(QString("%1 is read from a data pack; the editor opens a copy of it:\n%2\n"
                    "Changes to the copy are not saved into the pack.")
                .arg(GameText_ToQt(gamePath), path));
    TextEditorStart start;
    if (!(CTools_PreferBuiltInEditor() && gScriptDesk)) {
        start = StartTextEditor(file.path.string(), "");
        if (start.started) {
            if (gScriptDesk && file.kind != ScriptFile::Kind::Extracted)
                gScriptDesk->WatchEdits(path);
            return;
        }
    }
    // The built-in editor says itself why a file cannot be opened.
    if (gScriptDesk) {
        gScriptDesk->OpenBuiltIn(path);
        return;
    }
    QString tried;
    for (const std::string& way : start.tried)
        tried += "\n  " + QString::fromStdString(way);
    Say(QString("No text editor could open %1.\nTried:%2").arg(path, tried));
}

std::optional<std::string> RealDesktop::ChooseResource(QWidget* parent, bool sound, const std::string& preset)
{
    return CDataBrowserDlg::Choose(sound ? CDataBrowserDlg::kSound : CDataBrowserDlg::kGraphics, preset, parent);
}

std::optional<QString> RealDesktop::TemplatePath(QWidget* parent)
{
    const auto templates = Folder("Logic/Other/Templates");
    QFileDialog dialog(parent, "Save As", templates ? QString::fromStdString(templates->string()) : QString());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("tml");
    dialog.setNameFilter("Template (*.tml)");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

RealDesktop gRealDesktop;
ToolsDesktop* gDesktop = &gRealDesktop;

}  // namespace

void CTools_SetScriptDesk(ScriptDesk* desk)
{
    gScriptDesk = desk;
}

void CTools_SetDesktop(ToolsDesktop* desktop)
{
    gDesktop = desktop ? desktop : &gRealDesktop;
}

void CTools_EditFile(const std::string& gamePath)
{
    gDesktop->EditFile(gamePath);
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
    return gDesktop->ChooseResource(parent, sound, preset);
}

std::optional<QString> CTools_TemplatePath(QWidget* parent)
{
    return gDesktop->TemplatePath(parent);
}
