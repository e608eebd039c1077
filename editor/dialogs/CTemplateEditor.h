// What the two object editors (characters, items) share: an object's values
// shown in edits, choice lists and pairs of available and chosen lists;
// loaded from the object or from a template of its class; written back by
// Apply as statements; saved as a template; and the template mode ("Enable"),
// in which the object follows its template.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "editor/model/TemplateText.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class CAppearancePreview;

// An available list, a chosen list and the ">" / "<" buttons between them.
struct CChoicePair {
    // The rule ">" follows (see CTemplateEditor::Add).
    enum Kind { kSkill, kAmbient, kAppearance, kRandom, kEquipment };

    Kind kind = kEquipment;
    QListWidget* available = nullptr;
    QListWidget* chosen = nullptr;
    QPushButton* add = nullptr;
    QPushButton* remove = nullptr;

    std::vector<std::string> Entries() const;
    void SetEntries(const std::vector<std::string>& entries);
};

class CTemplateEditor : public QDialog {
public:
    // The background of the fields that follow the template mode.
    static constexpr unsigned kTintRgb = 0xD1D7D8;

    const std::string& Object() const { return object_; }
    // The object's `_class`, read when the editor opened.
    const std::string& ObjectClass() const { return class_; }

    // ">": the selected available entry into the chosen list, by the pair's rule.
    void Add(CChoicePair& pair);
    // "<": removes the selected chosen entry (appearance lists only in template mode).
    void Remove(CChoicePair& pair);
    // Double click on a chosen entry: its value (the part before the first
    // ":") edited through `valueEditor`.
    void EditEntry(CChoicePair& pair, QListWidgetItem* item);

    // Writes the dialog into the game; false when a name or number was refused.
    bool Apply();
    void Ok();
    void Save();
    void Generate();
    // Writes the template file; false when nothing was written.
    bool SaveTemplate();
    // The sprite builder, or this program's own preview when it is missing.
    void Preview();
    // Template mode on or off, as the "Enable" box does.
    void SetTemplateMode(bool on);
    // Loads "Logic/Templates/<class>/<name>.tml" into the dialog; false when
    // it could not be read (with a message).
    bool LoadTemplate(const std::string& name);
    // The template files of the object's class, without their extension.
    void FillTemplates();

    // The value editor of a chosen entry: the new value, none when cancelled.
    std::function<std::optional<QString>(const QString& value)> valueEditor;
    // Starts the sprite builder with its arguments; false when the builder
    // is not there (the editor then draws its own preview).
    std::function<bool(const std::string& arguments)> startSpriteBuilder;
    // Brings the Game Objects tree up to date after OK.
    std::function<void()> objectsChanged;

    QLineEdit* objectName = nullptr;
    QComboBox* templates = nullptr;
    QCheckBox* enable = nullptr;
    QCheckBox* nonglob = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* generateButton = nullptr;
    QPushButton* saveTemplateButton = nullptr;
    QPushButton* previewButton = nullptr;
    QPointer<CAppearancePreview> preview;

    QLineEdit* Edit(const std::string& key) const { return edits_.at(key); }
    QComboBox* Choice(const std::string& key) const { return choices_.at(key); }
    CChoicePair& Pair(const std::string& key) { return pairs_.at(key); }

    // Helpers of the two editors, public for their tests.
    // "<prefix><name>" for each file matching the pattern, without the
    // name's last four characters, sorted.
    static std::vector<std::string> FolderEntries(const std::string& pattern, const std::string& prefix = {});
    // The file names matching the pattern (loose or packed), sorted without
    // regard to case.
    static std::vector<std::string> FolderFiles(const std::string& pattern);
    // The entry's parts around its first ":"; with none the value is empty.
    static std::string ValueOf(const std::string& entry);
    static std::string RestOf(const std::string& entry);

protected:
    CTemplateEditor(const std::string& object, const char* caption, QWidget* parent);

    // Builders of the controls; each registers the control under its key.
    QLineEdit* AddEdit(QGridLayout* grid, int row, int column, const std::string& key, const QString& caption = {});
    QComboBox* AddChoice(QGridLayout* grid, int row, int column, const std::string& key, const QString& caption,
                         bool byPosition);
    QGroupBox* AddPair(const std::string& key, const QString& title, CChoicePair::Kind kind);
    // The bottom rows every editor has: template, Enable, Non Global and the buttons.
    QLayout* CommonControls();

    // Fills a choice list with the entries, keeping no selection.
    static void FillChoice(QComboBox* box, const std::vector<std::string>& entries);
    static void FillAvailable(CChoicePair& pair, const std::vector<std::string>& entries);

    // Loads the edits, choices and the check box from the table at `table`.
    void LoadFields(const std::string& table);
    // The editor's own lists and fields from the object (its methods and
    // fields) or from `tml` (its kits).
    virtual void LoadLists(const std::string& table, bool fromTemplate) = 0;
    virtual void FillChoices() = 0;
    // Reads the number fields into numbers_; false, with a message, for a
    // field that does not fit a number (nothing is applied then).
    virtual bool ReadValues() = 0;
    // Step 4 on, after "tml" was cleared: the object's own values as statements.
    virtual void ApplyValues() = 0;
    virtual std::string TemplateBytes() = 0;
    // The dialog's values for a template file, control by control: an edit's
    // text, a choice's entry or position, a pair's chosen entries.
    TemplateText::Values Gather(std::span<const TemplateText::Field> fields) const;
    // The sprite builder's arguments and the layers of the own preview
    // (graphics paths, by layer).
    virtual std::string PreviewArguments() = 0;
    virtual std::vector<std::string> PreviewLayers() = 0;
    // The controls that template mode enables.
    virtual std::vector<QWidget*> TemplateControls() = 0;

    // Loads everything from the object (when the editor opens, and when
    // template mode ends).
    void LoadObject();
    // The first step of opening: choices, the object's values, its template.
    void Open();

    // The object's field set to a text or a number.
    void AssignText(const std::string& key, const std::string& text);
    void AssignNumber(const std::string& key, double number);
    // The fields' texts as numbers; false, with a message, for one too large.
    bool ReadNumbers(const std::vector<std::string>& keys, std::map<std::string, double>& numbers);
    std::string Text(const std::string& key) const;
    // The choice's selected entry, "" for none; its position, -1 for none.
    std::string Selected(const std::string& key) const;
    int Position(const std::string& key) const;
    // Selected chosen entry, else the first, else nothing.
    std::string PreviewEntry(const std::string& pairKey);

    std::string object_;
    std::string class_;
    std::map<std::string, QLineEdit*> edits_;
    std::map<std::string, QComboBox*> choices_;
    std::map<std::string, bool> byPosition_;  // choices selected by position
    std::map<std::string, CChoicePair> pairs_;
    std::map<std::string, double> numbers_;  // read by ReadValues

private:
    bool Rename();
    void Tint();
};
