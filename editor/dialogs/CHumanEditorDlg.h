// "CHuman - Object Editor": a character's values, its skills, ambients,
// equipment kits and appearance layers, from the object or from a template
// of its class.
#pragma once

#include "editor/dialogs/CTemplateEditor.h"

class CHumanEditorDlg : public CTemplateEditor {
public:
    CHumanEditorDlg(const std::string& object, QWidget* parent = nullptr);

    // The item templates of the five item folders as list entries ("i.",
    // "w.", "a.", "u.", "h." in front), in that folder order.
    static std::vector<std::string> ItemTemplates(const std::vector<int>& folders = {0, 1, 2, 3, 4});
    // The appearance sprites of a layer ("head", "torso", "legs") as list
    // entries: the file name without extension after its last "_".
    static std::vector<std::string> AppearanceEntries(const std::string& layer);
    // The sprite file of a layer's entry, or "" when there is none.
    static std::string AppearanceFile(const std::string& layer, const std::string& entry);

    // Fills the available SkillsSP list for the race's position.
    void FillSkillsSP();
    // The values as the template file holds them.
    std::string TemplateBytes() override;

protected:
    void FillChoices() override;
    void LoadLists(const std::string& table, bool fromTemplate) override;
    bool ReadValues() override;
    void ApplyValues() override;
    std::string PreviewArguments() override;
    std::vector<std::string> PreviewLayers() override;
    std::vector<QWidget*> TemplateControls() override;
};
