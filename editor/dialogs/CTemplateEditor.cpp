/*
 * Base dialog for the object editors. AddEdit, AddChoice and AddPair register each control under a
 * key, and loading, gathering and tinting walk those maps. Open fills the choices, loads the
 * object's table, lists its class's templates, and turns template mode on when the object's "tml"
 * field names one; template mode loads the template file's table instead. Apply checks the
 * numbers, renames, then writes either "tml" alone or, outside template mode, a cleared "tml" plus
 * the subclass's values. Save, Generate and OK each run Apply first and stop when it is refused.
 */
#include "editor/dialogs/CTemplateEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "GSys/Files/GFile.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Lua/GLua.h"
#include "editor/model/GameCalls.h"
#include "editor/model/ObjectNames.h"
#include "editor/model/ObjectStep.h"
#include "editor/model/TypedNumber.h"
#include "editor/widgets/CAppearancePreview.h"
#include "editor/widgets/CEditValueDlg.h"
#include "editor/widgets/CMessage.h"
#include "platform/FileReplace.h"
#include "platform/GameName.h"
#include "platform/GameText.h"
#include "platform/PathResolver.h"
#include "platform/ToolLauncher.h"

namespace fs = std::filesystem;

namespace {

// Class and template names are appended to this, giving "Logic/Templates/<class>/<name>.tml".
const char* const kTemplateFolder = "Logic/Templates/";

// A name that stays one file inside its folder.
bool IsPlainName(const std::string& name)
{
    // Rejects empty names, "." and "..", slashes, backslashes, colons and NUL, so a name appended
    // to a folder cannot climb out of it or name a drive.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

std::vector<std::string> CChoicePair::Entries() const
{
    std::vector<std::string> entries;
    // The chosen list's texts are returned top to bottom, the order in which they were added or
    // loaded.
    for (int i = 0; i < chosen->count(); ++i)
        entries.push_back(GameText_FromQt(chosen->item(i)->text()));
    return entries;
}

void CChoicePair::SetEntries(const std::vector<std::string>& entries)
{
    chosen->clear();
    for (const std::string& entry : entries)
        chosen->addItem(GameText_ToQt(entry));
}

CTemplateEditor::CTemplateEditor(const std::string& object, const char* caption, QWidget* parent)
    : QDialog(parent), object_(object)
{
    setWindowTitle(caption);
    // The class is read once. A class change made elsewhere while the dialog is open does not move
    // its template folder.
    class_ = GameCalls::ObjectClass(object_);
    objectName = new QLineEdit(GameText_ToQt(object_), this);
    templates = new QComboBox(this);
    templates->setEditable(true);
    // Typed text is not added to the list. It is used as the template name by SaveTemplate, Apply
    // and Generate.
    templates->setInsertPolicy(QComboBox::NoInsert);
    enable = new QCheckBox("Enable", this);
    nonglob = new QCheckBox("Non Global", this);
    applyButton = new QPushButton("Apply", this);
    saveButton = new QPushButton("Save", this);
    generateButton = new QPushButton("Generate", this);
    saveTemplateButton = new QPushButton("Save TML", this);
    previewButton = new QPushButton("Preview", this);

    // This is the default. The member can be replaced, for instance by a test that returns a fixed
    // value without a modal dialog.
    valueEditor = [this](const QString& value) -> std::optional<QString> {
        CEditValueDlg editor(QString("Value:"), value, this);
        if (editor.exec() != QDialog::Accepted)
            return std::nullopt;
        return editor.Text();
    };
    // This returns false when the builder is absent or fails to start, and Preview then opens the
    // dialog's own preview.
    startSpriteBuilder = [](const std::string& arguments) {
        // A Windows tool that cannot run here leaves the preview to the engine.
        return CAppearancePreview::SpriteBuilderPresent() && LaunchTool("Data/sprbuilder.exe " + arguments, "Data/");
    };

    connect(applyButton, &QPushButton::clicked, this, [this] { Apply(); });
    connect(saveButton, &QPushButton::clicked, this, &CTemplateEditor::Save);
    connect(generateButton, &QPushButton::clicked, this, &CTemplateEditor::Generate);
    connect(saveTemplateButton, &QPushButton::clicked, this, [this] { SaveTemplate(); });
    connect(previewButton, &QPushButton::clicked, this, &CTemplateEditor::Preview);
    // clicked fires only on user action, so the setChecked inside SetTemplateMode does not call it
    // again.
    connect(enable, &QCheckBox::clicked, this, &CTemplateEditor::SetTemplateMode);
    // activated fires only when the user picks an item, not on the programmatic selections made
    // while loading.
    connect(templates, &QComboBox::activated, this,
            [this](int index) { LoadTemplate(GameText_FromQt(templates->itemText(index))); });
}

QLayout* CTemplateEditor::CommonControls()
{
    auto* rows = new QVBoxLayout;
    auto* name = new QHBoxLayout;
    name->addWidget(new QLabel("OBJECT:", this));
    name->addWidget(objectName, 1);
    name->addWidget(new QLabel("Template:", this));
    name->addWidget(templates, 1);
    name->addWidget(enable);
    name->addWidget(nonglob);
    rows->addLayout(name);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    auto* cancel = new QPushButton("Cancel", this);
    ok->setDefault(true);
    for (QPushButton* button : {saveTemplateButton, generateButton, previewButton, saveButton})
        buttons->addWidget(button);
    buttons->addStretch();
    for (QPushButton* button : {applyButton, ok, cancel})
        buttons->addWidget(button);
    rows->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CTemplateEditor::Ok);
    connect(cancel, &QPushButton::clicked, this, &CTemplateEditor::reject);
    return rows;
}

QLineEdit* CTemplateEditor::AddEdit(QGridLayout* grid, int row, int column, const std::string& key,
                                    const QString& caption)
{
    auto* edit = new QLineEdit(this);
    // Without a caption, the key itself labels the edit, as in "hp:".
    grid->addWidget(new QLabel(caption.isEmpty() ? QString::fromStdString(key) + ":" : caption, this), row, column);
    grid->addWidget(edit, row, column + 1);
    // Registering a key again replaces the earlier control in the map.
    edits_[key] = edit;
    return edit;
}

QComboBox* CTemplateEditor::AddChoice(QGridLayout* grid, int row, int column, const std::string& key,
                                      const QString& caption, bool byPosition)
{
    auto* box = new QComboBox(this);
    grid->addWidget(new QLabel(caption, this), row, column);
    grid->addWidget(box, row, column + 1);
    choices_[key] = box;
    // Choices marked here are loaded from a number that is an index, and gathered as that index
    // rather than as text.
    byPosition_[key] = byPosition;
    return box;
}

QGroupBox* CTemplateEditor::AddPair(const std::string& key, const QString& title, CChoicePair::Kind kind)
{
    auto* group = new QGroupBox(title, this);
    CChoicePair pair;
    pair.kind = kind;
    pair.available = new QListWidget(group);
    pair.chosen = new QListWidget(group);
    pair.add = new QPushButton(">", group);
    pair.remove = new QPushButton("<", group);
    for (QPushButton* button : {pair.add, pair.remove})
        button->setFixedWidth(28);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(pair.add);
    buttons->addWidget(pair.remove);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(pair.available, 1);
    layout->addLayout(buttons);
    layout->addWidget(pair.chosen, 1);
    pairs_[key] = pair;
    // The pair is looked up by key at click time, because the local struct above is only copied
    // into the map.
    connect(pair.add, &QPushButton::clicked, this, [this, key] { Add(pairs_.at(key)); });
    connect(pair.remove, &QPushButton::clicked, this, [this, key] { Remove(pairs_.at(key)); });
    connect(pair.chosen, &QListWidget::itemDoubleClicked, this,
            [this, key](QListWidgetItem* item) { EditEntry(pairs_.at(key), item); });
    return group;
}

std::vector<std::string> CTemplateEditor::FolderFiles(const std::string& pattern)
{
    const std::size_t slash = pattern.find_last_of("/\\");
    const std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    std::vector<std::string> names;
    GFileManager& files = GFileManager::Instance();
    GFindHandle* find = files.FindFirst(pattern.c_str());
    for (bool more = find != nullptr; more; more = files.FindNext(find)) {
        const std::string name = files.FindGetName(find);
        // Pack listings match by extension only: the mask is checked here.
        if (!name.empty() && name[0] != '.' && !files.FindIsDirectory(find) && GFileManager::MatchMask(mask, name))
            names.push_back(name);
    }
    files.FindClose(find);
    // The sort ignores case. unique then drops identical names that end up next to each other,
    // such as one file listed twice.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return GameName_Lower(a) < GameName_Lower(b); });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<std::string> CTemplateEditor::FolderEntries(const std::string& pattern, const std::string& prefix)
{
    std::vector<std::string> entries;
    for (const std::string& name : FolderFiles(pattern))
        if (name.size() > 4)
            entries.push_back(prefix + name.substr(0, name.size() - 4));
    return entries;
}

std::string CTemplateEditor::ValueOf(const std::string& entry)
{
    const std::size_t colon = entry.find(':');
    // "3:Sword" gives "3"; "Sword" gives "".
    return colon == std::string::npos ? std::string() : entry.substr(0, colon);
}

std::string CTemplateEditor::RestOf(const std::string& entry)
{
    const std::size_t colon = entry.find(':');
    // "3:Sword" gives "Sword"; "Sword" stays "Sword".
    return colon == std::string::npos ? entry : entry.substr(colon + 1);
}

void CTemplateEditor::FillChoice(QComboBox* box, const std::vector<std::string>& entries)
{
    // The blocker keeps the refill from emitting selection signals into the dialog.
    const QSignalBlocker blocker(box);
    box->clear();
    for (const std::string& entry : entries)
        box->addItem(GameText_ToQt(entry));
    box->setCurrentIndex(-1);
}

void CTemplateEditor::FillAvailable(CChoicePair& pair, const std::vector<std::string>& entries)
{
    pair.available->clear();
    for (const std::string& entry : entries)
        pair.available->addItem(GameText_ToQt(entry));
}

void CTemplateEditor::Add(CChoicePair& pair)
{
    const QListWidgetItem* item = pair.available->currentItem();
    // Nothing happens with no available entry selected, or when the button is disabled by template
    // mode.
    if (!item || !pair.add->isEnabled())
        return;
    const std::string entry = GameText_FromQt(item->text());
    const std::vector<std::string> entries = pair.Entries();
    const auto any = [&](auto test) { return std::any_of(entries.begin(), entries.end(), test); };
    std::string added = entry;
    switch (pair.kind) {
    case CChoicePair::kSkill:
    case CChoicePair::kAmbient:
        // Skill and ambient entries compare by the part after the colon, so a chosen "1:Fire"
        // stops a second "Fire". A skill enters with the value 1.
        if (any([&](const std::string& e) { return RestOf(e) == entry; }))
            return;
        if (pair.kind == CChoicePair::kSkill)
            added = "1:" + entry;
        break;
    case CChoicePair::kAppearance:
        // Outside template mode each layer holds one sprite.
        if (!enable->isChecked())
            pair.chosen->clear();
        else if (any([&](const std::string& e) { return e == entry; }))
            return;
        break;
    case CChoicePair::kRandom: {
        const std::string lower = GameName_Lower(entry);
        // A random entry is refused when any chosen entry starts with it, ignoring case: a chosen
        // "Sword2" blocks "sword".
        if (any([&](const std::string& e) { return GameName_Lower(e).compare(0, lower.size(), lower) == 0; }))
            return;
        break;
    }
    // Equipment may hold the same entry more than once.
    case CChoicePair::kEquipment: break;
    }
    pair.chosen->addItem(GameText_ToQt(added));
    pair.chosen->setCurrentRow(pair.chosen->count() - 1);
}

void CTemplateEditor::Remove(CChoicePair& pair)
{
    // Outside template mode an appearance layer cannot be emptied; ">" replaces its one sprite
    // instead.
    if (pair.kind == CChoicePair::kAppearance && !enable->isChecked())
        return;
    const int row = pair.chosen->currentRow();
    if (row < 0)
        return;
    delete pair.chosen->takeItem(row);
    if (pair.chosen->count() > 0)
        pair.chosen->setCurrentRow(std::min(row, pair.chosen->count() - 1));
}

void CTemplateEditor::EditEntry(CChoicePair& pair, QListWidgetItem* item)
{
    if (!item || !valueEditor)
        return;
    const std::string entry = GameText_FromQt(item->text());
    const std::optional<QString> edited = valueEditor(GameText_ToQt(ValueOf(entry)));
    if (!edited)
        return;
    const std::string value = GameText_FromQt(*edited);
    const std::string rest = RestOf(entry);
    const bool keepsColon = pair.kind == CChoicePair::kSkill || pair.kind == CChoicePair::kAmbient;
    // An emptied value drops the colon, turning "2:Sword" into "Sword". Skill and ambient entries
    // keep it, so "1:Fire" becomes ":Fire".
    item->setText(GameText_ToQt(value.empty() && !keepsColon ? rest : value + ":" + rest));
}

void CTemplateEditor::LoadFields(const std::string& table)
{
    const auto read = [&](const std::string& key) {
        // This reads the Lua string at "<table>.<key>"; a missing field reads as "".
        return LuaGetString((table + "." + key).c_str()).value_or("");
    };
    for (const auto& [key, edit] : edits_)
        edit->setText(GameText_ToQt(read(key)));
    for (const auto& [key, box] : choices_) {
        const QSignalBlocker blocker(box);
        const std::string value = read(key);
        if (byPosition_.at(key)) {
            const auto position = CEditValueDlg::ReadNumber(value);
            // Example: "2" with three items selects the third. An empty, unreadable or
            // out-of-range value leaves no selection.
            const int index = position && !value.empty() ? static_cast<int>(*position) : -1;
            box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
            continue;
        }
        // The match is exact and case-sensitive. A non-empty value missing from the list is
        // inserted at the top so it still shows; an empty one selects nothing.
        int index = box->findText(GameText_ToQt(value), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0 && !value.empty()) {
            box->insertItem(0, GameText_ToQt(value));
            index = 0;
        }
        box->setCurrentIndex(index);
        if (box->isEditable())
            box->setEditText(GameText_ToQt(value));
    }
    nonglob->setChecked(LuaGetNumber((table + ".nonglob").c_str()) != 0);
}

void CTemplateEditor::LoadObject()
{
    LoadFields(object_);
    LoadLists(object_, false);
}

void CTemplateEditor::FillTemplates()
{
    // The typed text is kept across the refill. It is reselected when it is still listed, and
    // otherwise stays as text with no selection.
    const QString shown = templates->currentText();
    const QSignalBlocker blocker(templates);
    templates->clear();
    // A class that is not a plain name lists no templates.
    if (IsPlainName(class_))
        for (const std::string& name : FolderEntries(kTemplateFolder + class_ + "/*.tml"))
            templates->addItem(GameText_ToQt(name));
    templates->setCurrentIndex(templates->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
    templates->setEditText(shown);
}

void CTemplateEditor::Open()
{
    FillChoices();
    LoadObject();
    // The object's "tml" field names its template. An empty one means the object keeps its own
    // values.
    const std::string shown = LuaGetString((object_ + ".tml").c_str()).value_or("");
    FillTemplates();
    {
        const QSignalBlocker blocker(templates);
        templates->setCurrentIndex(templates->findText(GameText_ToQt(shown), Qt::MatchExactly | Qt::MatchCaseSensitive));
        templates->setEditText(GameText_ToQt(shown));
    }
    // Turning the mode on loads the stored template when it is listed. Turning it off reloads the
    // object a second time.
    enable->setChecked(!shown.empty());
    SetTemplateMode(enable->isChecked());
}

void CTemplateEditor::SetTemplateMode(bool on)
{
    // The box is set so that calls from code leave it matching the mode.
    enable->setChecked(on);
    for (QWidget* control : TemplateControls())
        control->setEnabled(on);
    for (QWidget* control : {static_cast<QWidget*>(templates), static_cast<QWidget*>(saveTemplateButton),
                             static_cast<QWidget*>(generateButton)})
        control->setEnabled(on);
    Tint();
    // Leaving template mode discards any template values shown and brings back the object's own.
    if (!on) {
        LoadObject();
        return;
    }
    if (templates->currentIndex() >= 0)
        LoadTemplate(GameText_FromQt(templates->currentText()));
}

void CTemplateEditor::Tint()
{
    const bool on = enable->isChecked();
    std::vector<QWidget*> fields;
    for (const auto& [key, edit] : edits_)
        fields.push_back(edit);
    for (const auto& [key, box] : choices_)
        fields.push_back(box);
    for (const auto& [key, pair] : pairs_)
        fields.insert(fields.end(), {pair.available, pair.chosen});
    fields.push_back(templates);
    // The constant is split into its bytes: 0xD1D7D8 gives red 209, green 215 and blue 216.
    const QColor tint((kTintRgb >> 16) & 0xFF, (kTintRgb >> 8) & 0xFF, kTintRgb & 0xFF);
    for (QWidget* field : fields) {
        bool tinted = on;
        if (!on) {
            // Outside template mode only the template list and the available lists keep the tint.
            // All other fields return to the dialog's base colour.
            tinted = field == templates;
            for (const auto& [key, pair] : pairs_)
                tinted = tinted || field == pair.available;
        }
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, tinted ? tint : QWidget::palette().color(QPalette::Base));
        field->setPalette(palette);
    }
}

bool CTemplateEditor::LoadTemplate(const std::string& name)
{
    if (!IsPlainName(name) || !IsPlainName(class_)) {
        CMessage_Show(this, "\"" + GameText_ToQt(name) + "\" of class \"" + GameText_ToQt(class_) +
                                "\" names no template file: nothing was loaded.");
        return false;
    }
    const std::string path = kTemplateFolder + class_ + "/" + name + ".tml";
    GFileManager& files = GFileManager::Instance();
    // The file is opened only to check that it exists. TemplateTable runs it by path.
    GFile* file = files.Open(path.c_str(), "rb");
    if (!file) {
        CMessage_Show(this, "The template " + GameText_ToQt(path) + " cannot be found: nothing was loaded.");
        return false;
    }
    files.Close(file);
    const GameCalls::TemplateTable loaded(path);
    if (!loaded.Ran()) {
        CMessage_Show(this, "The template " + GameText_ToQt(path) +
                                " could not be run (the error is in gsys.log): nothing was loaded.");
        return false;
    }
    // A template counts only when it leaves a table with at least one field at the template
    // table's name.
    const auto fields = LuaWalkTable(LuaSplitPath(GameCalls::TemplateTable::kTable));
    if (!fields || fields->empty()) {
        CMessage_Show(this, "The template " + GameText_ToQt(path) + " sets no table tml: nothing was loaded.");
        return false;
    }
    LoadFields(GameCalls::TemplateTable::kTable);
    LoadLists(GameCalls::TemplateTable::kTable, true);
    return true;
}

bool CTemplateEditor::Rename()
{
    const std::string wanted = GameText_FromQt(objectName->text());
    if (ObjectNames_Same(wanted, object_))
        return true;
    // The name stands unquoted in the statements that follow.
    std::optional<QString> refusal;
    // On refusal the old name is put back in the edit, and the object is left alone.
    if (!ObjectNames_FirstCharacterFits(wanted) || !LuaIsName(wanted))
        refusal = QString::fromUtf8(kNameRefusal);
    else if (ObjectNames_Exists(wanted))
        refusal = QString::fromUtf8(kNameTaken);
    if (refusal) {
        CMessage_Show(this, *refusal);
        objectName->setText(GameText_ToQt(object_));
        return false;
    }
    // object_ follows the rename, so the statements that follow address the new name.
    GameCalls::RenameObject(object_, wanted);
    object_ = wanted;
    return true;
}

bool CTemplateEditor::Apply()
{
    ObjectStep step("Apply " + GameText_ToQt(object_), object_);
    // The numbers are read before the rename, so a refused number leaves the name unchanged. In
    // template mode nothing is read.
    if (!enable->isChecked() && !ReadValues())
        return false;
    if (!Rename())
        return false;
    if (enable->isChecked()) {
        // In template mode only the template name is written; the object's own fields are left as
        // they were.
        AssignText("tml", GameText_FromQt(templates->currentText()));
    } else {
        // "tml" is cleared before ApplyValues writes the own values, the order ApplyValues
        // expects.
        AssignText("tml", "");
        ApplyValues();
    }
    step.Finish(object_);
    // When Apply is refused, Finish is not reached.
    return true;
}

void CTemplateEditor::Ok()
{
    if (!Apply())
        return;
    if (objectsChanged)
        objectsChanged();
    accept();
}

void CTemplateEditor::Save()
{
    if (Apply())
        GameCalls::SaveObject(object_);
}

void CTemplateEditor::Generate()
{
    ObjectStep step("Generate " + GameText_ToQt(object_), object_);
    // Apply runs first, so the template name is written before generating from it. A refused apply
    // ends the step without Finish.
    if (!Apply())
        return;
    GameCalls::GenerateFromTemplate(object_, GameText_FromQt(templates->currentText()));
    step.Finish(object_);
}

bool CTemplateEditor::SaveTemplate()
{
    const std::string name = GameText_FromQt(templates->currentText());
    // An empty name is refused before any path is built.
    if (name.empty()) {
        CMessage_Show(this, "Nazwij template.");
        return false;
    }
    if (!IsPlainName(name) || !IsPlainName(class_)) {
        CMessage_Show(this, "A template is one file in its class's folder: \"" + GameText_ToQt(name) +
                                "\" of class \"" + GameText_ToQt(class_) + "\" cannot be written.");
        return false;
    }
    PathResolver& resolver = PathResolver::instance();
    const fs::path folder = resolver.forWrite(kTemplateFolder + class_);
    std::error_code error;
    // The folder is created, and the resolver is invalidated before the file path is resolved, so
    // the new folder is taken into account.
    fs::create_directories(folder, error);
    resolver.invalidate();
    const fs::path target = resolver.forWrite(kTemplateFolder + class_ + "/" + name + ".tml");
    // A folder error's text is kept; otherwise FileReplace_Write fills in the reason when writing
    // fails.
    std::string reason = error ? error.message() : std::string();
    if (error || !FileReplace_Write(target, TemplateBytes(), &reason)) {
        CMessage_Show(this, "The template " + GameText_ToQt(name) + " was not written: " +
                                QString::fromLocal8Bit(reason.c_str()));
        return false;
    }
    // The list is refilled so the new template appears, keeping the typed name.
    FillTemplates();
    return true;
}

void CTemplateEditor::Preview()
{
    if (startSpriteBuilder && startSpriteBuilder(PreviewArguments()))
        return;
    // The QPointer is null when the earlier preview is already gone, so this deletes at most one
    // window.
    delete preview;
    preview = new CAppearancePreview(PreviewLayers(), this);
    preview->ShowBeside(this);
}

TemplateText::Values CTemplateEditor::Gather(std::span<const TemplateText::Field> fields) const
{
    TemplateText::Values values;
    for (const TemplateText::Field& field : fields) {
        const std::string key = field.Control();
        // Each field takes its value from the control registered under its key. A position becomes
        // its number, -1 for none, and a field with no matching control is skipped.
        if (field.kind == TemplateText::Field::kKit && pairs_.count(key))
            values.kits[key] = pairs_.at(key).Entries();
        else if (field.kind == TemplateText::Field::kPosition && choices_.count(key))
            values.texts[key] = std::to_string(Position(key));
        else if (choices_.count(key))
            values.texts[key] = Selected(key);
        else if (edits_.count(key))
            values.texts[key] = Text(key);
    }
    values.objectClass = class_;
    values.nonglob = nonglob->isChecked();
    return values;
}

void CTemplateEditor::AssignText(const std::string& key, const std::string& text)
{
    GameCalls::SetFieldText(object_, key, text);
}

void CTemplateEditor::AssignNumber(const std::string& key, double number)
{
    GameCalls::SetFieldNumber(object_, key, number);
}

bool CTemplateEditor::ReadNumbers(const std::vector<std::string>& keys, std::map<std::string, double>& numbers)
{
    for (const std::string& key : keys) {
        const TypedNumber number = TypedNumber::Read(Text(key));
        if (!number.value) {
            // Fields are read in key order, and the first bad one stops the loop and takes focus.
            // Entries already put into `numbers` stay there.
            const QString why = number.problem == TypedNumber::kTooLarge ? " is too large for a number"
                                                                         : " is not a number (\"" + edits_.at(key)->text() + "\")";
            CMessage_Show(this, "The value of " + QString::fromStdString(key) + why + ": nothing was applied.");
            edits_.at(key)->setFocus();
            return false;
        }
        numbers[key] = *number.value;
    }
    return true;
}

std::string CTemplateEditor::Text(const std::string& key) const
{
    return GameText_FromQt(edits_.at(key)->text());
}

std::string CTemplateEditor::Selected(const std::string& key) const
{
    const QComboBox* box = choices_.at(key);
    // An editable choice with typed text but no selection reads as "".
    return box->currentIndex() < 0 ? std::string() : GameText_FromQt(box->currentText());
}

int CTemplateEditor::Position(const std::string& key) const
{
    return choices_.at(key)->currentIndex();
}

std::string CTemplateEditor::PreviewEntry(const std::string& pairKey)
{
    const QListWidget* chosen = pairs_.at(pairKey).chosen;
    // With no selection the first entry is used. An empty list gives "", and otherwise the part
    // after the first colon is returned.
    const int row = chosen->currentRow() >= 0 ? chosen->currentRow() : 0;
    if (row >= chosen->count())
        return {};
    return RestOf(GameText_FromQt(chosen->item(row)->text()));
}
