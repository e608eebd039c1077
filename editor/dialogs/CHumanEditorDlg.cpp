/*
 * Builds the character editor on CTemplateEditor: a grid of text edits and choices, a grid of
 * number edits, and nine paired available and chosen lists, then calls Open. Through its
 * overrides, FillChoices fills the combos and available lists from game tables and folder
 * listings, and LoadLists fills the chosen lists from an object's table or a template's table.
 * ReadValues parses the number edits into numbers_, and ApplyValues writes every field and kit
 * back to the object. The race combo is wired to FillSkillsSP, so the SkillsSP list follows the
 * race that is selected.
 */
#include "editor/dialogs/CHumanEditorDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "GSys/Lua/GLua.h"
#include "editor/model/GameCalls.h"
#include "editor/model/TemplateText.h"
#include "platform/GameText.h"

namespace {

// The item classes and their list prefixes, in the lists' order.
const std::pair<const char*, const char*> kItemFolders[] = {
    {"cItem", "i."}, {"cWeapon", "w."}, {"cAmmo", "a."}, {"cWear", "u."}, {"cHealth", "h."}};

// The index order is fixed: LoadLists reads "layers.1" for head through "layers.3" for legs, and
// ApplyValues fills kits.layers in the same order.
const char* const kLayers[] = {"head", "torso", "legs"};

}  // namespace

CHumanEditorDlg::CHumanEditorDlg(const std::string& object, QWidget* parent)
    : CTemplateEditor(object, "CHuman - Object Editor", parent)
{
    auto* fields = new QGridLayout;
    AddEdit(fields, 0, 0, "txtName");
    AddEdit(fields, 1, 0, "txtDesc");
    AddEdit(fields, 2, 0, "dlgDesc");
    AddChoice(fields, 3, 0, "race", "Race:", false);
    AddChoice(fields, 4, 0, "sndScheme", "sndScheme", false);
    AddChoice(fields, 5, 0, "ai", "AI:", false);
    AddChoice(fields, 6, 0, "script", "Script:", false);
    AddChoice(fields, 7, 0, "wambient", "wambient:", true);
    AddChoice(fields, 8, 0, "portable", "portable:", true);
    auto* numbers = new QGridLayout;
    // Ten edits go in each column, and each column advances by two, leaving a label and an edit
    // per key; for example key 13 lands at row 3, column 2.
    const std::vector<const char*> numberKeys = TemplateText::Keys(TemplateText::kHumanFields, TemplateText::Field::kNumber);
    for (std::size_t i = 0; i < numberKeys.size(); ++i)
        AddEdit(numbers, static_cast<int>(i % 10), static_cast<int>(i / 10) * 2, numberKeys[i]);

    auto* lists = new QGridLayout;
    const struct {
        const char* key;
        const char* title;
        CChoicePair::Kind kind;
    } pairs[] = {
        {"skills", "Skills", CChoicePair::kSkill},         {"skillssp", "SkillsSP", CChoicePair::kSkill},
        {"ambients", "Ambient", CChoicePair::kAmbient},    {"backpack", "Backpack", CChoicePair::kEquipment},
        {"belt", "Belt", CChoicePair::kEquipment},         {"hand", "Hand", CChoicePair::kEquipment},
        {"head", "Head", CChoicePair::kAppearance},        {"torso", "Torso", CChoicePair::kAppearance},
        {"legs", "Legs", CChoicePair::kAppearance},
    };
    // The nine pairs form a three by three grid, with row i / 3 and column i % 3; for example
    // "belt" (i = 4) lands at row 1, column 1.
    for (std::size_t i = 0; i < std::size(pairs); ++i)
        lists->addWidget(AddPair(pairs[i].key, pairs[i].title, pairs[i].kind), static_cast<int>(i / 3),
                         static_cast<int>(i % 3));

    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addLayout(numbers, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    layout->addLayout(CommonControls());

    // Each change of race refills the available SkillsSP list with that race's skills.
    connect(Choice("race"), &QComboBox::currentIndexChanged, this, &CHumanEditorDlg::FillSkillsSP);
    // Open comes last, once every choice and pair that the overrides look up by key exists.
    Open();
}

// Each folder index must lie in 0 to 4 and picks a class and prefix from kItemFolders; for example
// {3, 4} yields the cWear templates with "u." and then the cHealth templates with "h.".
std::vector<std::string> CHumanEditorDlg::ItemTemplates(const std::vector<int>& folders)
{
    std::vector<std::string> entries;
    for (int folder : folders) {
        const auto& [itemClass, prefix] = kItemFolders[folder];
        const auto names = FolderEntries(std::string("Logic/Templates/") + itemClass + "/*.tml", prefix);
        entries.insert(entries.end(), names.begin(), names.end());
    }
    return entries;
}

std::vector<std::string> CHumanEditorDlg::AppearanceEntries(const std::string& layer)
{
    // The pattern puts an "_" after the layer name, so rfind always finds one; for example an
    // entry "man_torso_red" becomes "red".
    std::vector<std::string> entries = FolderEntries("Data/Graphic/AnimData/*_" + layer + "_*.sp*");
    for (std::string& entry : entries)
        entry = entry.substr(entry.rfind('_') + 1);
    return entries;
}

std::string CHumanEditorDlg::AppearanceFile(const std::string& layer, const std::string& entry)
{
    // Empty entries, and entries holding wildcards or path separators, give "", so a list entry
    // can neither widen the pattern nor reach another folder.
    if (entry.empty() || entry.find_first_of("*?/\\") != std::string::npos)
        return {};
    // For example layer "legs" and entry "red" search "*_legs_red.sp*"; when several files match,
    // the first one found is used.
    const std::vector<std::string> found = FolderFiles("Data/Graphic/AnimData/*_" + layer + "_" + entry + ".sp*");
    return found.empty() ? std::string() : "Data/Graphic/AnimData/" + found.front();
}

void CHumanEditorDlg::FillChoices()
{
    // A table the game cannot give becomes an empty list instead of an error.
    const auto table = [](const char* name) {
        return GameCalls::TableEntries(name).value_or(std::vector<std::string>{});
    };
    FillChoice(Choice("race"), table("RaceName"));
    FillChoice(Choice("sndScheme"), table("ISoundScheme"));
    // The leading empty entry lets a character have no AI script.
    std::vector<std::string> ai = {""};
    const std::vector<std::string> scripts = FolderEntries("Logic/Processes/AI/*.lua");
    ai.insert(ai.end(), scripts.begin(), scripts.end());
    FillChoice(Choice("ai"), ai);
    FillChoice(Choice("script"), table("ScriptNames"));
    FillChoice(Choice("wambient"), table("BoolDef"));
    FillChoice(Choice("portable"), table("BoolDef"));

    FillAvailable(Pair("skills"), table("SkillsName"));
    // This runs after the race combo is filled, because the SkillsSP entries depend on its
    // position.
    FillSkillsSP();
    FillAvailable(Pair("ambients"), table("IAmbients"));
    const std::vector<std::string> items = ItemTemplates();
    for (const char* key : {"backpack", "belt", "hand"})
        FillAvailable(Pair(key), items);
    // Legs also offer the wear and health templates: folders 3 and 4, which are "u." and "h.".
    for (const char* layer : kLayers) {
        std::vector<std::string> entries = AppearanceEntries(layer);
        if (std::strcmp(layer, "legs") == 0) {
            const std::vector<std::string> wear = ItemTemplates({3, 4});
            entries.insert(entries.end(), wear.begin(), wear.end());
        }
        FillAvailable(Pair(layer), entries);
    }
}

void CHumanEditorDlg::FillSkillsSP()
{
    // The race's combo position, not its text, selects the skills.
    FillAvailable(Pair("skillssp"), GameCalls::RaceSkills(Position("race")));
}

void CHumanEditorDlg::LoadLists(const std::string& table, bool fromTemplate)
{
    // The race was just selected without the list noticing.
    FillSkillsSP();
    const auto entries = [](const std::string& path) {
        return GameCalls::TableEntries(path).value_or(std::vector<std::string>{});
    };
    // A template keeps every list under "<table>.kit_<key>", while an object uses CharacterLists,
    // its "ambients" entry and one sprite per layer.
    if (fromTemplate) {
        for (const char* key : {"skills", "skillssp", "ambients", "backpack", "belt", "hand", "head", "torso", "legs"})
            Pair(key).SetEntries(entries(table + ".kit_" + key));
        return;
    }
    for (const GameCalls::NamedList& list : GameCalls::CharacterLists(table))
        Pair(list.key).SetEntries(list.entries);
    Pair("ambients").SetEntries(entries(table + ".ambients"));
    for (int layer = 0; layer < 3; ++layer) {
        // For example layer 0 reads "<table>.layers.1", the head; an empty or absent string leaves
        // the head list empty.
        const std::string sprite = LuaGetString((table + ".layers." + std::to_string(layer + 1)).c_str()).value_or("");
        Pair(kLayers[layer]).SetEntries(sprite.empty() ? std::vector<std::string>{} : std::vector{sprite});
    }
}

// numbers_ must be filled here before ApplyValues reads each key from it with at().
bool CHumanEditorDlg::ReadValues()
{
    const std::vector<const char*> keys = TemplateText::Keys(TemplateText::kHumanFields, TemplateText::Field::kNumber);
    return ReadNumbers({keys.begin(), keys.end()}, numbers_);
}

// wambient and portable are written as combo positions, while race, sndScheme, ai and script are
// written as the selected text.
void CHumanEditorDlg::ApplyValues()
{
    for (const char* key : {"txtName", "txtDesc", "dlgDesc"})
        AssignText(key, Text(key));
    AssignNumber("nonglob", nonglob->isChecked() ? 1 : 0);
    for (const char* key : {"race", "sndScheme", "ai"})
        AssignText(key, Selected(key));
    AssignNumber("wambient", Position("wambient"));
    AssignNumber("portable", Position("portable"));
    AssignText("script", Selected("script"));
    for (const char* key : TemplateText::Keys(TemplateText::kHumanFields, TemplateText::Field::kNumber))
        AssignNumber(key, numbers_.at(key));
    GameCalls::CharacterKits kits;
    kits.skills = Pair("skills").Entries();
    kits.ambients = Pair("ambients").Entries();
    kits.skillssp = Pair("skillssp").Entries();
    // Only the first chosen entry of each appearance list is kept, and "" is kept for an empty
    // list.
    for (std::size_t layer = 0; layer < kits.layers.size(); ++layer) {
        const std::vector<std::string> chosen = Pair(kLayers[layer]).Entries();
        kits.layers[layer] = chosen.empty() ? std::string() : chosen.front();
    }
    GameCalls::SetCharacterLists(object_, kits);
}

std::string CHumanEditorDlg::TemplateBytes()
{
    // Gather collects the dialog's values for the human field table, and Write formats them as
    // template file text.
    return TemplateText::Write(TemplateText::kHumanFields, Gather(TemplateText::kHumanFields));
}

std::string CHumanEditorDlg::PreviewArguments()
{
    // For example head "a", torso "b" and legs "c" give "-l [a:b:c]".
    return "-l [" + PreviewEntry("head") + ":" + PreviewEntry("torso") + ":" + PreviewEntry("legs") + "]";
}

std::vector<std::string> CHumanEditorDlg::PreviewLayers()
{
    // Legs first: the body is drawn from the feet up.
    return {AppearanceFile("legs", PreviewEntry("legs")), AppearanceFile("torso", PreviewEntry("torso")),
            AppearanceFile("head", PreviewEntry("head"))};
}

// These are the available list and the add and remove buttons of backpack, belt and hand: nine
// widgets in all.
std::vector<QWidget*> CHumanEditorDlg::TemplateControls()
{
    std::vector<QWidget*> controls;
    for (const char* key : {"backpack", "belt", "hand"}) {
        CChoicePair& pair = Pair(key);
        controls.insert(controls.end(), {pair.available, pair.add, pair.remove});
    }
    return controls;
}
