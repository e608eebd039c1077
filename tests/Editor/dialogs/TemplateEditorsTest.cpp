// The object editors of characters and items over a small game: the
// template files they write (byte for byte), the statements Apply runs, the
// rules of the list buttons, templates that cannot be read, and the item
// descriptions file.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Pictures/GDisplay.h"
#include "TestApplication.h"
#include "editor/dialogs/CHumanEditorDlg.h"
#include "editor/dialogs/CItemEditorDlg.h"
#include "editor/dialogs/CObjectEditors.h"
#include "editor/model/ItemDescriptions.h"
#include "editor/model/TemplateText.h"
#include "editor/widgets/CAppearancePreview.h"
#include "editor/widgets/CMessage.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode, so the byte-for-byte comparisons below see line endings
// exactly as written. A path that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

using Statements = std::vector<std::string>;

// What the game offers the editors, and two objects: a character and a pair of boots.
const char* const kGame = R"(
RaceName = { "Human", "Elf" }
ISoundScheme = { { "man", "voices/man" }, { "woman", "voices/woman" } }
ScriptNames = { "none", "guard" }
BoolDef = { "No", "Yes" }
SkillsName = { "Swords", "Bows", 7, print }
IAmbients = { "cough", "hum" }
function GetSkillNames(race) if race == 1 then return { "Night sight" } end return {} end
DPrefix = { "Rusty", "Sharp" }
DPostfix = { "of Speed" }
IName = { [0] = { "thing" }, { "bread" }, { "sword" }, { "arrows" }, { "boots" }, { "potion" } }
ISubClass = { [0] = {}, {}, {}, {}, { "cloth", "leather" }, {} }
IWearINV = { "body", "feet" }
IWearNOR = { "tunic", "boots" }
IGrabable = { "No", "Yes" }
IHand = { "None", "One hand" }
SexDef = { "Any", "Male", "Female" }

Guard = { _name = "Guard", _class = "cHuman", txtName = "Guard", txtDesc = "Keeps the gate", race = "Elf",
          sndScheme = "man", script = "guard", wambient = 1, portable = 0, nonglob = 0, hitpoints = 30,
          ambients = { "cough" }, layers = { "bald" } }
function Guard:GetSkillNames() return { "2:Bows" } end
function Guard:GetSkillSPNames() return {} end
function Guard:GetEquipmentNames(place) if place == "BACKPACK" then return { "i.bread" } end return {} end
function Guard:SetSkillFromNames(t) end
function Guard:SetSkillSPFromNames(t) end

Boots = { _name = "Boots", _class = "cWear", txtName = "BOOTS", gfxObj = "items/boots.tga", name = "boots",
          subclass = "leather", wearINV = "feet", wearNOR = "boots", grabable = 1, sex = 2, portable = 1,
          weight = 2, amount = 1, maxamount = 1, price = 15, durability = 80, require = "level 2",
          sndPick = "steps/grass", desc = "boots" }
function Boots:RestoreData() end
)";

// Each test gets a fresh engine with a small tree of game files, the Lua tables of kGame, and
// hooks that record every message shown and every Lua statement run.
class TemplateEditorsTest : public EngineFixture {
protected:
    // Order matters here. The application object must exist before any widget. The engine fixture
    // must be up before Lua runs. The files must be written before the resolver is invalidated, so
    // that lookups see them.
    void SetUp() override
    {
        TestApplication();
        EngineFixture::SetUp();
        // One template in each of three item folders gives the equipment lists their three entries
        // (such as "a.arrows"). The man_head_* and man_legs_* files give the head layer its bald
        // and hood choices and the legs layer its grey one. Every file holds the same short Lua
        // line, so none of them is real sprite data; this is why the appearance preview later
        // finds no layers it can draw.
        for (const char* file : {"Logic/Templates/cItem/bread.tml", "Logic/Templates/cAmmo/arrows.tml",
                                 "Logic/Templates/cWear/boots.tml", "Logic/Processes/AI/guard.lua",
                                 "Data/Graphic/AnimData/man_head_bald.sp8", "Data/Graphic/AnimData/man_head_hood.sp8",
                                 "Data/Graphic/AnimData/man_legs_grey.sp8"}) {
            // The parent folder is created first, so each path has a place to be written.
            fs::create_directories(fs::path(file).parent_path());
            Write(file, "tml = { _class = 'x' }");
        }
        // Called after files are added, as every test that adds files does, before an editor looks
        // anything up.
        PathResolver::instance().invalidate();
        // The game script is passed as the argument of "%s", so no character in it is read as part
        // of the format.
        ASSERT_EQ(LuaDoString("%s", kGame), 0);
        // Each message is recorded in order. Tests compare the recorded list exactly, so one extra
        // or missing message fails them.
        CMessage_SetSink([this](const QString& text) {
            messages_.push_back(text.toStdString());
            return true;
        });
        // Every statement the editors send to Lua lands in ran_; Ran() hands them over.
        GLua_SetStatementHook([this](const std::string& statement) { ran_.push_back(statement); });
    }

    // Both hooks capture this and are cleared before the engine goes down, so neither one outlives
    // the fixture.
    void TearDown() override
    {
        GLua_SetStatementHook(nullptr);
        CMessage_SetSink(nullptr);
        EngineFixture::TearDown();
    }

    // Swapping empties ran_, so each call returns only the statements since the previous call.
    // Tests call Ran() once before Apply to drop whatever opening the editor ran.
    Statements Ran()
    {
        Statements ran;
        ran.swap(ran_);
        return ran;
    }

    // An ASSERT inside a void helper only leaves the helper. A failed lookup is still reported,
    // but the calling test goes on. The match is exact and case-sensitive.
    static void Pick(QListWidget* list, const std::string& text)
    {
        const auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text;
        list->setCurrentItem(found.front());
    }

    // Gives the chosen column of a pair as plain strings, in list order, so whole lists can be
    // compared with one EXPECT_EQ.
    static std::vector<std::string> Chosen(CChoicePair& pair) { return pair.Entries(); }

    // Statements recorded since the last Ran().
    Statements ran_;
    // Texts passed to the message sink; tests clear it before the step they check.
    std::vector<std::string> messages_;
};

TEST_F(TemplateEditorsTest, CharacterOpensWithTheObjectsValuesAndLists)
{
    CHumanEditorDlg editor("Guard");
    EXPECT_EQ(editor.Edit("txtName")->text(), "Guard");
    EXPECT_EQ(editor.Edit("hitpoints")->text(), "30");
    // The object's race is stored as a name, and the choice shows that same name.
    EXPECT_EQ(editor.Choice("race")->currentText(), "Elf");
    // wambient = 1 picks the second BoolDef entry, "Yes", so the index counts from zero.
    EXPECT_EQ(editor.Choice("wambient")->currentText(), "Yes");
    // A table entry shows its first element; the empty AI entry comes first.
    EXPECT_EQ(editor.Choice("sndScheme")->itemText(1), "woman");
    EXPECT_EQ(editor.Choice("ai")->count(), 2);
    EXPECT_EQ(editor.Choice("ai")->itemText(1), "guard");
    // A number is listed as text; the function is left out, with a note.
    EXPECT_EQ(editor.Pair("skills").available->count(), 3);
    EXPECT_NE(Log().find("SkillsName.4 is a function"), std::string::npos);
    // The race's own skills.
    ASSERT_EQ(editor.Pair("skillssp").available->count(), 1);
    EXPECT_EQ(editor.Pair("skillssp").available->item(0)->text(), "Night sight");
    // The chosen lists come from the object's own methods and fields: skills from
    // Guard:GetSkillNames, the backpack from GetEquipmentNames("BACKPACK"), and the head from
    // layers[1].
    EXPECT_EQ(Chosen(editor.Pair("skills")), std::vector<std::string>{"2:Bows"});
    EXPECT_EQ(Chosen(editor.Pair("backpack")), std::vector<std::string>{"i.bread"});
    EXPECT_EQ(Chosen(editor.Pair("head")), std::vector<std::string>{"bald"});
    // Item templates of every folder; the legs also offer wear and health.
    EXPECT_EQ(editor.Pair("belt").available->count(), 3);
    EXPECT_EQ(editor.Pair("belt").available->item(1)->text(), "a.arrows");
    EXPECT_EQ(editor.Pair("legs").available->count(), 2);
    // The head choices are the two man_head_* sprite files, with hood second.
    EXPECT_EQ(editor.Pair("head").available->item(1)->text(), "hood");
    EXPECT_FALSE(editor.enable->isChecked());
    EXPECT_FALSE(editor.Pair("backpack").add->isEnabled());
    // Reading the object into the editor leaves no global tmp behind in the game's Lua state.
    EXPECT_EQ(LuaGetType("tmp"), std::string("nil"));
}

TEST_F(TemplateEditorsTest, ListButtonsFollowEachListsRule)
{
    CHumanEditorDlg editor("Guard");
    CChoicePair& skills = editor.Pair("skills");
    Pick(skills.available, "Swords");
    // Swords goes in once, as "1:Swords", even though it is added twice. Bows is then refused,
    // because an entry for Bows ("2:Bows") is already chosen, whatever its number before the
    // colon.
    editor.Add(skills);
    editor.Add(skills);
    Pick(skills.available, "Bows");
    editor.Add(skills);  // "2:Bows" is there already
    EXPECT_EQ(Chosen(skills), (std::vector<std::string>{"2:Bows", "1:Swords"}));

    CChoicePair& ambients = editor.Pair("ambients");
    Pick(ambients.available, "hum");
    editor.Add(ambients);
    editor.Add(ambients);
    // Ambients are kept unique by their whole text: the second "hum" is not added.
    EXPECT_EQ(Chosen(ambients), (std::vector<std::string>{"cough", "hum"}));

    // Outside template mode a layer holds one sprite, and "<" does nothing.
    CChoicePair& head = editor.Pair("head");
    // With one sprite per layer outside template mode, adding hood replaces bald instead of
    // joining it.
    Pick(head.available, "hood");
    editor.Add(head);
    EXPECT_EQ(Chosen(head), std::vector<std::string>{"hood"});
    head.chosen->setCurrentRow(0);
    editor.Remove(head);
    EXPECT_EQ(Chosen(head), std::vector<std::string>{"hood"});
    // In template mode a layer holds several sprites, and removing the selected row leaves the
    // selection on row 0. Here "hood" is removed and "bald" becomes row 0.
    editor.SetTemplateMode(true);
    Pick(head.available, "bald");
    editor.Add(head);
    editor.Add(head);
    EXPECT_EQ(Chosen(head), (std::vector<std::string>{"hood", "bald"}));
    head.chosen->setCurrentRow(0);
    editor.Remove(head);
    EXPECT_EQ(Chosen(head), std::vector<std::string>{"bald"});
    EXPECT_EQ(head.chosen->currentRow(), 0);

    // Equipment takes repeats.
    CChoicePair& backpack = editor.Pair("backpack");
    // The list is cleared first, so the check sees only the two added entries; the backpack keeps
    // both copies of the same item.
    backpack.chosen->clear();
    Pick(backpack.available, "i.bread");
    editor.Add(backpack);
    editor.Add(backpack);
    EXPECT_EQ(Chosen(backpack), (std::vector<std::string>{"i.bread", "i.bread"}));
}

TEST_F(TemplateEditorsTest, DoubleClickEditsTheValueBeforeTheColon)
{
    CHumanEditorDlg editor("Guard");
    QString offered;
    std::optional<QString> answer;
    // Gets the text before the colon and returns the new text, or nullopt to leave the entry
    // alone.
    editor.valueEditor = [&](const QString& value) {
        offered = value;
        return answer;
    };
    // Each case traces one entry. With a typed value, an empty value and no answer, "2:Bows"
    // becomes "5:Bows", ":Bows" and "2:Bows". A backpack entry without a colon is offered "" and
    // gains "3:". For backpack entries an empty answer drops the prefix, while for skills it
    // leaves the colon.
    const struct {
        const char* pair;
        const char* entry;
        const char* offered;
        std::optional<const char*> typed;
        const char* after;
    } cases[] = {
        {"skills", "2:Bows", "2", "5", "5:Bows"},
        {"skills", "2:Bows", "2", "", ":Bows"},
        {"skills", "2:Bows", "2", std::nullopt, "2:Bows"},
        {"backpack", "i.bread", "", "3", "3:i.bread"},
        {"backpack", "3:i.bread", "3", "", "i.bread"},
    };
    for (const auto& c : cases) {
        CChoicePair& pair = editor.Pair(c.pair);
        pair.chosen->clear();
        pair.chosen->addItem(c.entry);
        // A case with no typed text returns nullopt, which leaves the entry unchanged.
        answer = c.typed ? std::optional<QString>(*c.typed) : std::nullopt;
        editor.EditEntry(pair, pair.chosen->item(0));
        EXPECT_EQ(offered.toStdString(), c.offered) << c.entry;
        EXPECT_EQ(pair.chosen->item(0)->text().toStdString(), c.after) << c.entry;
    }
}

TEST_F(TemplateEditorsTest, CharacterApplyRunsTheAssignmentsInOrder)
{
    CHumanEditorDlg editor("Guard");
    Pick(editor.Pair("skills").available, "Swords");
    editor.Add(editor.Pair("skills"));
    // An emptied number field is applied as 0, as the damage entry of the expected list shows.
    editor.Edit("damage")->setText("");
    editor.Edit("speed")->setText("2.5");
    // Drops the statements that came from opening the editor and adding the skill.
    Ran();
    ASSERT_TRUE(editor.Apply());
    // Text fields are applied quoted. Choices are applied as their text, and flags and numbers in
    // fixed six-decimal form, all in this order.
    Statements expected = {"Guard.tml = ''",
                           "Guard.txtName = 'Guard'",
                           "Guard.txtDesc = 'Keeps the gate'",
                           "Guard.dlgDesc = ''",
                           "Guard.nonglob = 0.000000",
                           "Guard.race = 'Elf'",
                           "Guard.sndScheme = 'man'",
                           "Guard.ai = ''",
                           "Guard.wambient = 1.000000",
                           "Guard.portable = 0.000000",
                           "Guard.script = 'guard'"};
    // The number fields follow in the order Keys returns them. hitpoints keeps the object's 30,
    // speed is the typed 2.5 (written 2.500000), and every other field, damage included, is
    // 0.000000.
    for (const char* key : TemplateText::Keys(TemplateText::kHumanFields, TemplateText::Field::kNumber)) {
        const std::string value = std::string(key) == "hitpoints" ? "30" : std::string(key) == "speed" ? "2.5" : "0";
        expected.push_back("Guard." + std::string(key) + " = " + (value == "2.5" ? "2.500000" : value + ".000000"));
    }
    // List fields follow. Skills go through the method call in chosen order, each with a trailing
    // comma; the three layers are set one by one, with only the first holding a sprite.
    expected.insert(expected.end(), {"Guard:SetSkillFromNames({'2:Bows','1:Swords',})", "Guard.ambients = {'cough',}",
                                     "Guard:SetSkillSPFromNames({})", "Guard.layers[1] = 'bald'",
                                     "Guard.layers[2] = ''", "Guard.layers[3] = ''"});
    const Statements ran = Ran();
    // The type checks of the methods are reads, not statements.
    EXPECT_EQ(ran, expected);
}

TEST_F(TemplateEditorsTest, ApplyInTemplateModeSetsOnlyTheTemplate)
{
    fs::create_directories("Logic/Templates/cHuman");
    // A cHuman template that sets txtName and one kit skill; the editor should show these once it
    // is in template mode.
    Write("Logic/Templates/cHuman/gate.tml", "tml = { txtName = [[Gate guard]], kit_skills = { [[4:Swords]] } }");
    PathResolver::instance().invalidate();
    CHumanEditorDlg editor("Guard");
    // The name is set and the list refreshed before switching modes, so the switch loads "gate"
    // and shows its values instead of Guard's.
    editor.templates->setEditText("gate");
    editor.FillTemplates();
    editor.SetTemplateMode(true);
    EXPECT_EQ(editor.Edit("txtName")->text(), "Gate guard");
    EXPECT_EQ(Chosen(editor.Pair("skills")), std::vector<std::string>{"4:Swords"});
    Ran();
    ASSERT_TRUE(editor.Apply());
    // In template mode Apply assigns only tml and leaves the object's other fields untouched.
    EXPECT_EQ(Ran(), Statements{"Guard.tml = 'gate'"});
    editor.Generate();
    // Generate repeats the tml assignment and then builds the object from the template. Both
    // statements show up because the previous Ran() emptied the record.
    EXPECT_EQ(Ran(), (Statements{"Guard.tml = 'gate'", "GenerateFromTML(Guard,'gate')"}));
    // Leaving template mode shows the object's own values again.
    editor.SetTemplateMode(false);
    EXPECT_EQ(editor.Edit("txtName")->text(), "Guard");
}

TEST_F(TemplateEditorsTest, RefusedRenamesApplyNothing)
{
    CHumanEditorDlg editor("Guard");
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"7Guard", "Nazwij obiekt !!!\nNazwa nie może zaczynać się od cyfry !!!"},
        {"Guard x", "Nazwij obiekt !!!\nNazwa nie może zaczynać się od cyfry !!!"},
        {"Boots", "Taki obiekt juz istnieje, zmień nazwę !!!"},
    };
    // Each refused name leaves exactly one message and puts "Guard" back in the name field. No
    // statement that assigns to a Guard field is run. Names that start with a digit and names with
    // a space get the same message.
    for (const auto& c : cases) {
        messages_.clear();
        editor.objectName->setText(QString::fromUtf8(c.name));
        Ran();
        EXPECT_FALSE(editor.Apply()) << c.name;
        EXPECT_EQ(messages_, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(editor.objectName->text(), "Guard");
        for (const std::string& statement : Ran())
            EXPECT_NE(statement.rfind("Guard.", 0), 0u) << statement;
    }
    // An accepted name is applied through RenameGO, and from then on the editor refers to the
    // object by the new name.
    editor.objectName->setText("Keeper");
    Ran();
    ASSERT_TRUE(editor.Apply());
    const Statements ran = Ran();
    EXPECT_NE(std::find(ran.begin(), ran.end(), "RenameGO(Guard,\"Keeper\")"), ran.end());
    EXPECT_EQ(editor.Object(), "Keeper");
}

TEST_F(TemplateEditorsTest, CharacterTemplateIsWrittenByteForByte)
{
    CHumanEditorDlg editor("Guard");
    editor.SetTemplateMode(true);
    Pick(editor.Pair("skills").available, "Swords");
    editor.Add(editor.Pair("skills"));
    Pick(editor.Pair("backpack").available, "i.bread");
    editor.Add(editor.Pair("backpack"));
    editor.Pair("head").SetEntries({"bald"});
    // Each number field gets its own index as its value, so the expected file pins down both the
    // order and the value of every key.
    const std::vector<const char*> numbers = TemplateText::Keys(TemplateText::kHumanFields, TemplateText::Field::kNumber);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        editor.Edit(numbers[i])->setText(QString::number(i));
    editor.nonglob->setChecked(true);
    // An empty template name is refused with a message and nothing is saved.
    editor.templates->setEditText("");
    messages_.clear();
    EXPECT_FALSE(editor.SaveTemplate());
    EXPECT_EQ(messages_, std::vector<std::string>{"Nazwij template."});
    // A name that climbs out of the cHuman folder is refused; the check on Logic/escape.tml below
    // confirms nothing was written there.
    editor.templates->setEditText("../escape");
    EXPECT_FALSE(editor.SaveTemplate());
    editor.templates->setEditText("watch");
    ASSERT_TRUE(editor.SaveTemplate());
    EXPECT_EQ(ReadFile("Logic/Templates/cHuman/watch.tml"), ReadFile(KRE_TEST_DATA "/templates/human.tml"));
    // No partly written .part file is left beside the saved template.
    EXPECT_FALSE(fs::exists("Logic/Templates/cHuman/.watch.tml.part"));
    EXPECT_FALSE(fs::exists("Logic/escape.tml"));
    // The saved name joins the template list.
    EXPECT_GE(editor.templates->findText("watch"), 0);
}

TEST_F(TemplateEditorsTest, ItemTemplatesAreWrittenByteForByte)
{
    {
        CItemEditorDlg editor("Boots");
        // wearINV is enabled for cWear items; for the cWeapon item Blade below it is disabled.
        EXPECT_TRUE(editor.Choice("wearINV")->isEnabled());
        EXPECT_EQ(editor.Choice("subclass")->currentText(), "leather");
        editor.SetTemplateMode(true);
        EXPECT_FALSE(editor.Pair("kit_child").add->isEnabled());
        // The text contains "]]", so the file has to use a long string with a higher level;
        // reading it back must give the same text.
        editor.Edit("txtDesc")->setText("Old [[leather]] boots");
        Pick(editor.Pair("kit_prefix").available, "Rusty");
        editor.Add(editor.Pair("kit_prefix"));
        // Index 0 of the prefix choice is what wear.tml records for this item.
        editor.Choice("prefix")->setCurrentIndex(0);
        editor.templates->setEditText("boots2");
        ASSERT_TRUE(editor.SaveTemplate());
        EXPECT_EQ(ReadFile("Logic/Templates/cWear/boots2.tml"), ReadFile(KRE_TEST_DATA "/templates/wear.tml"));
        // The template reads back as it was written.
        ASSERT_TRUE(editor.LoadTemplate("boots2"));
        EXPECT_EQ(editor.Edit("txtDesc")->text(), "Old [[leather]] boots");
    }
    // A weapon defined on the spot, so that a second template folder, cWeapon, is written.
    ASSERT_EQ(LuaDoString("Blade = { _name = 'Blade', _class = 'cWeapon', txtName = 'SWORD', name = 'sword', grabable = 1, hand = 1, "
                          "sex = 0, portable = 0, weight = 4, damage = 8 }"),
              0);
    CItemEditorDlg editor("Blade");
    EXPECT_FALSE(editor.Choice("wearINV")->isEnabled());
    editor.SetTemplateMode(true);
    Pick(editor.Pair("kit_postfix").available, "of Speed");
    editor.Add(editor.Pair("kit_postfix"));
    Pick(editor.Pair("kit_child").available, "a.arrows");
    editor.Add(editor.Pair("kit_child"));
    editor.Add(editor.Pair("kit_child"));  // refused: an entry begins with it
    editor.templates->setEditText("blade");
    ASSERT_TRUE(editor.SaveTemplate());
    EXPECT_EQ(ReadFile("Logic/Templates/cWeapon/blade.tml"), ReadFile(KRE_TEST_DATA "/templates/weapon.tml"));
    // Random kits refuse an entry that one of theirs begins with, in any case.
    CChoicePair& child = editor.Pair("kit_child");
    // "A.ARROWS big" begins with "a.arrows" when case is ignored, so adding a.arrows again is
    // refused and the list stays as set.
    child.SetEntries({"A.ARROWS big"});
    editor.Add(child);
    EXPECT_EQ(Chosen(child), std::vector<std::string>{"A.ARROWS big"});
}

TEST_F(TemplateEditorsTest, LongStringsReadBackUnchanged)
{
    // Each value is written as an item template, run as Lua, and read back from tml.txtName. The
    // set includes closing brackets, equals signs, an empty string and non-ASCII letters.
    for (const char* value : {"plain", "a]]b", "[[x", "end]", "x]=", "]=]]==]", "", "ż]]ź"}) {
        TemplateText::Values item;
        item.texts["txtName"] = value;
        ASSERT_EQ(LuaDoString("%s", TemplateText::Write(TemplateText::kItemFields, item).c_str()), 0) << value;
        EXPECT_EQ(LuaGetString("tml.txtName").value_or("?"), value);
    }
    // "a]]b" contains "]]", which would end a level-0 long string, so level 1 ([=[ ... ]=]) is
    // used.
    EXPECT_EQ(TemplateText::LongString("a]]b"), "[=[a]]b]=]");
    EXPECT_EQ(TemplateText::LongString("plain"), "[[plain]]");
}

TEST_F(TemplateEditorsTest, ItemApplyRunsTheAssignmentsInOrder)
{
    CItemEditorDlg editor("Boots");
    Ran();
    ASSERT_TRUE(editor.Apply());
    // Fields the object lacks are applied too: texts empty, numbers 0, and hand -1. The order is
    // fixed as listed.
    const Statements expected = {
        "Boots.tml = ''",          "Boots.txtName = 'BOOTS'",       "Boots.gfxObj = 'items/boots.tga'",
        "Boots.txtDesc = ''",      "Boots.dlgDesc = ''",            "Boots.onuse = ''",
        "Boots.portable = 1.000000", "Boots.grabable = 1.000000",   "Boots.hand = -1.000000",
        "Boots.sex = 2.000000",    "Boots.sndPick = 'steps/grass'", "Boots.sndDrop = ''",
        "Boots.sndUse = ''",       "Boots.weight = 2.000000",       "Boots.amount = 1.000000",
        "Boots.maxamount = 1.000000", "Boots.price = 15.000000",    "Boots.speed = 0.000000",
        "Boots.durability = 80.000000", "Boots.area = 0.000000",    "Boots.damage = 0.000000",
        "Boots.require = 'level 2'", "Boots.name = 'boots'",        "Boots.subclass = 'leather'",
        "Boots.prefix = ''",       "Boots.postfix = ''",            "Boots.wearINV = 'feet'",
        "Boots.wearNOR = 'boots'", "Boots.nonglob = 0.000000",      "Boots.desc = 'boots'"};
    EXPECT_EQ(Ran(), expected);
    // A number field that holds no number applies nothing.
    const struct {
        // Each refused value stops Apply before any statement runs. 1e999 overflows a double and
        // gets the too-large message; "abc" and "1,5,0" are not numbers.
        const char* typed;
        const char* message;
    } refused[] = {
        {"1e999", "The value of price is too large for a number: nothing was applied."},
        {"abc", "The value of price is not a number (\"abc\"): nothing was applied."},
        {"1,5,0", "The value of price is not a number (\"1,5,0\"): nothing was applied."},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.typed);
        editor.Edit("price")->setText(r.typed);
        messages_.clear();
        EXPECT_FALSE(editor.Apply());
        EXPECT_EQ(messages_, Statements{r.message});
        EXPECT_TRUE(Ran().empty());
    }
    // A comma is accepted as the decimal point, so "7,25" is stored as 7.25.
    editor.Edit("price")->setText("7,25");
    ASSERT_TRUE(editor.Apply());
    EXPECT_EQ(LuaGetNumber("Boots.price"), 7.25);
}

TEST_F(TemplateEditorsTest, TemplatesThatCannotBeReadLoadNothing)
{
    fs::create_directories("Logic/Templates/cHuman");
    // One file that fails to parse and one that runs but defines no tml.
    Write("Logic/Templates/cHuman/broken.tml", "tml = { txtName = [[x]], ");
    Write("Logic/Templates/cHuman/empty.tml", "other = 1");
    PathResolver::instance().invalidate();
    CHumanEditorDlg editor("Guard");
    // Each failure, whether broken, missing tml, no file, or a name outside the folder, shows one
    // message and leaves the fields showing Guard's values.
    for (const char* name : {"broken", "empty", "missing", "../x"}) {
        messages_.clear();
        EXPECT_FALSE(editor.LoadTemplate(name)) << name;
        EXPECT_EQ(messages_.size(), 1u) << name;
        EXPECT_EQ(editor.Edit("txtName")->text(), "Guard");
    }
}

TEST_F(TemplateEditorsTest, ObjectEditorsByClass)
{
    ASSERT_EQ(LuaDoString("Door = { _name = 'Door', _class = 'cDoor' }"), 0);
    // A class with no editor gives false and one message naming the class.
    EXPECT_FALSE(CObjectEditors_Open("Door", nullptr));
    EXPECT_EQ(messages_, std::vector<std::string>{"Object Editor for class: cDoor not found !!!"});
    // Class names match regardless of case: "CWEAR" gives 4, and cHuman gives 0.
    EXPECT_EQ(CItemEditorDlg::ClassDigit("CWEAR"), 4);
    EXPECT_EQ(CItemEditorDlg::ClassDigit("cHuman"), 0);
}

TEST_F(TemplateEditorsTest, PreviewUsesTheSpriteBuilderOrItsOwnWindow)
{
    CHumanEditorDlg editor("Guard");
    // The builder argument joins the three layers with ":" and keeps only the part of each entry
    // after its colon. Here that is head "bald", an empty second layer, and legs "x:grey" as
    // "grey", giving "[bald::grey]".
    editor.Pair("legs").SetEntries({"x:grey"});
    std::vector<std::string> started;
    editor.startSpriteBuilder = [&](const std::string& arguments) {
        started.push_back(arguments);
        return true;
    };
    editor.Preview();
    EXPECT_EQ(started, std::vector<std::string>{"-l [bald::grey]"});
    // When the builder starts, the editor opens no window of its own.
    EXPECT_TRUE(editor.preview.isNull());
    // A builder that fails to start makes the editor open its own preview instead.
    editor.startSpriteBuilder = [](const std::string&) { return false; };
    editor.Preview();
    ASSERT_FALSE(editor.preview.isNull());
    // The fixture's sprite files are no sprites: nothing can be drawn, and
    // the window says so instead of failing.
    EXPECT_EQ(editor.preview->LayerCount(), 0);
    editor.preview->Tick();
    EXPECT_EQ(editor.preview->Picture().width(), CAppearancePreview::kSize);
}

TEST_F(TemplateEditorsTest, OwnPreviewDrawsTheItemsGraphic)
{
    // An 8 x 8 picture, 24-bit uncompressed, rows bottom up: red inside a
    // black border that is trimmed away; the inside's top-left pixel (blue)
    // is the colour key.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 8;
    tga[14] = 8;
    tga[16] = 24;
    // Of the 64 pixels, the top and bottom rows and the left and right columns (28 pixels) are
    // black. The other 36 are the inside, and pixel 49 is the key.
    for (int i = 0; i < 64; ++i)
        tga += i % 8 == 0 || i % 8 == 7 || i < 8 || i >= 56 ? std::string(3, '\0')
               : i == 49                                    ? std::string("\xff\x00\x00", 3)
                                                            : std::string("\x00\x00\xff", 3);
    fs::create_directories("data/graphic/items");
    Write("data/graphic/items/red.tga", tga);
    PathResolver::instance().invalidate();
    CItemEditorDlg editor("Boots");
    editor.Edit("gfxObj")->setText("items/red.tga");
    std::vector<std::string> started;
    editor.startSpriteBuilder = [&](const std::string& arguments) {
        started.push_back(arguments);
        return false;
    };
    editor.Preview();
    EXPECT_EQ(started, std::vector<std::string>{"-f [items/red.tga]"});
    ASSERT_FALSE(editor.preview.isNull());
    ASSERT_EQ(editor.preview->LayerCount(), 1);
    const QImage& picture = editor.preview->Picture();
    // The 6 x 6 inside but its key pixel is drawn over the background.
    int drawn = 0;
    // Counts the pixels that differ from the top-left pixel of the picture, taken as the
    // background.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            drawn += picture.pixel(x, y) != picture.pixel(0, 0);
    // 36 inside pixels less the one key pixel gives 35; the black border is trimmed, so it adds
    // none.
    EXPECT_EQ(drawn, 35);
    // The game's render target is its own again.
    EXPECT_EQ(GDisplay::Instance().Target().pixels, GDisplay::Instance().BackBuffer().pixels);
}

TEST_F(TemplateEditorsTest, SoundNamesAndPlaying)
{
    // The name is the path under data/sound without its extension. Case and separator do not
    // matter; a path outside that folder gives no name.
    EXPECT_EQ(CItemEditorDlg::SoundName("/game/Data/Sound/steps/grass.wav").value_or("?"), "steps/grass");
    EXPECT_EQ(CItemEditorDlg::SoundName("C:\\game\\data\\sound\\bell.wav").value_or("?"), "bell");
    EXPECT_FALSE(CItemEditorDlg::SoundName("/elsewhere/bell.wav"));
    CItemEditorDlg editor("Boots");
    // The chosen file is outside the sound folder, so the field stays empty and one message is
    // shown.
    editor.soundFile = [] { return std::optional<QString>("/elsewhere/bell.wav"); };
    editor.ChooseSound("sndDrop");
    EXPECT_EQ(editor.Edit("sndDrop")->text(), "");
    EXPECT_EQ(messages_.size(), 1u);
    Ran();
    // A sound whose file is absent runs no statement and adds a second message.
    editor.PlaySound("sndPick");  // no such file
    EXPECT_TRUE(Ran().empty());
    EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(TemplateEditorsTest, GraphicThatDoesNotImportIsRefused)
{
    fs::create_directories("data/graphic/items");
    Write("data/graphic/items/bad.tga", "not a picture");
    PathResolver::instance().invalidate();
    CItemEditorDlg editor("Boots");
    // The chooser is offered the current gfxObj value and returns a file that is no picture.
    editor.graphicsChooser = [](const std::string& preset) {
        EXPECT_EQ(preset, "items/boots.tga");
        return std::optional<std::string>("items/bad.tga");
    };
    Ran();
    // The import fails, so gfxObj keeps its old value, no statement runs, and one message is
    // shown.
    editor.ChooseGraphic();
    EXPECT_EQ(editor.Edit("gfxObj")->text(), "items/boots.tga");
    EXPECT_TRUE(Ran().empty());
    EXPECT_EQ(messages_.size(), 1u);
}

// The item descriptions file ------------------------------------------------

TEST(ItemDescriptions, ReplaceKeepsEveryOtherLine)
{
    // An intro line before any key, a key line with a trailing space, a blank line, and one entry
    // with CR LF endings.
    const std::string file = "intro line\n:bread \nOld bread.\nStale.\n\n:key\r\nA key.\r\n";
    const struct {
        const char* key;
        const char* text;
        std::string expected;
    } cases[] = {
        {"BREAD", "New\r\nbread.", "intro line\n:bread \nNew\nbread.\n\n:key\r\nA key.\r\n"},
        {"key", "Iron.", "intro line\n:bread \nOld bread.\nStale.\n\n:key\r\nIron.\n\n"},
        {"bell", "Rings.", file + "\n:bell\nRings.\n"},
    };
    // Keys match regardless of case and of the trailing space, and the key line itself is kept as
    // written. New text has CR LF turned into LF and is followed by a blank line. A key that is
    // not found is appended at the end after one blank line.
    for (const auto& c : cases)
        EXPECT_EQ(ItemDescriptions::Replace(file, c.key, c.text), c.expected) << c.key;
    // Parsing joins an entry's lines with LF, drops its trailing blank line and the CRs, and
    // ignores lines before the first key.
    const auto entries = ItemDescriptions::Parse(file);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key, "bread");
    EXPECT_EQ(entries[0].text, "Old bread.\nStale.");
    EXPECT_EQ(entries[1].key, "key");
    EXPECT_EQ(entries[1].text, "A key.");
    EXPECT_TRUE(ItemDescriptions::Parse("no keys\nat all\n").empty());
}

TEST(ItemDescriptions, LongLinesStayWhole)
{
    // A line longer than any read buffer, one of whose later parts begins with ":".
    const std::string longLine = std::string(2500, 'x') + ":not a key";
    const std::string file = ":a\n" + longLine + "\n:b\nB.\n";
    const auto entries = ItemDescriptions::Parse(file);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, longLine);
    EXPECT_EQ(ItemDescriptions::Replace(file, "b", "C."), ":a\n" + longLine + "\n:b\nC.\n\n");
}

TEST_F(TemplateEditorsTest, SavingADescriptionReplacesTheFileWhole)
{
    CItemEditorDlg editor("Boots");
    messages_.clear();
    editor.descKeys->setEditText("boots");
    editor.descText->setPlainText("Leather.");
    // With no descriptions file the save fails with one message, and no ItemDescW.txt is created.
    EXPECT_FALSE(editor.SaveDescription());  // no descriptions file
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(fs::exists("Data/Text/Polish/ItemDescW.txt"));

    fs::create_directories("Data/Text/Polish");
    Write("Data/Text/Polish/ItemDesc.txt", ":boots\nOld.\n\n:hat\nHat.\n");
    PathResolver::instance().invalidate();
    // Read again once the file exists, giving the two keys boots and hat.
    editor.FillDescriptions();
    ASSERT_EQ(editor.descKeys->count(), 2);
    // Index 1 is hat, and showing it fills the text box with its text.
    editor.descKeys->setCurrentIndex(1);
    editor.ShowDescription();
    EXPECT_EQ(editor.descText->toPlainText(), "Hat.");
    editor.descKeys->setEditText("boots");
    editor.descText->setPlainText("Leather.\nWorn.");
    ASSERT_TRUE(editor.SaveDescription());
    // Only the boots text changes; the hat entry and the blank line between the entries stay as
    // they were.
    EXPECT_EQ(ReadFile("Data/Text/Polish/ItemDesc.txt"), ":boots\nLeather.\nWorn.\n\n:hat\nHat.\n");
    EXPECT_FALSE(fs::exists("Data/Text/Polish/ItemDescW.txt"));
}

}  // namespace
