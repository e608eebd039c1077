// "CItem - Object Editor": an item's values (cItem, cWeapon, cAmmo, cWear,
// cHealth), its sounds, its graphics, its description in the item
// descriptions file and its random kits, from the object or from a template
// of its class.
#pragma once

#include <functional>
#include <optional>

#include "editor/dialogs/CTemplateEditor.h"

class QPlainTextEdit;

class CItemEditorDlg : public CTemplateEditor {
public:
    CItemEditorDlg(const std::string& object, QWidget* parent = nullptr);

    // The digit of the class's name and subclass tables: 1 cItem, 2 cWeapon,
    // 3 cAmmo, 4 cWear, 5 cHealth, 0 any other.
    static int ClassDigit(const std::string& objectClass);
    // The sound name of a chosen ".wav" path: the part after "Data/Sound/"
    // without the extension; none for a file outside that folder.
    static std::optional<std::string> SoundName(std::string path);

    // "..." of a sound field ("sndPick", "sndDrop", "sndUse").
    void ChooseSound(const std::string& key);
    // ">" of a sound field: plays it, or says why it cannot.
    void PlaySound(const std::string& key);
    // "..." of gfxObj.
    void ChooseGraphic();
    // The key list's choice: its text into the description field.
    void ShowDescription();
    // "SAVE": the description into the item descriptions file.
    bool SaveDescription();
    // The key list from the item descriptions file.
    void FillDescriptions();

    std::string TemplateBytes() override;

    // The choosers, replaceable by tests: a ".wav" path, a graphics name.
    std::function<std::optional<QString>()> soundFile;
    std::function<std::optional<std::string>(const std::string& preset)> graphicsChooser;

    QComboBox* descKeys = nullptr;
    QPlainTextEdit* descText = nullptr;
    QPushButton* descSave = nullptr;

protected:
    void FillChoices() override;
    void LoadLists(const std::string& table, bool fromTemplate) override;
    bool ReadValues() override;
    void ApplyValues() override;
    std::string PreviewArguments() override;
    std::vector<std::string> PreviewLayers() override;
    std::vector<QWidget*> TemplateControls() override;

private:
    bool IsWear() const;
};
