/*
 * Builds the item editor for the five item classes on CTemplateEditor: text edits with choosers
 * for gfxObj and the three sounds, choice combos, number edits from the item field table, a
 * description box over the item descriptions file, and three random kit pairs. The class decides
 * the rest: ClassDigit picks the class-specific name and subclass tables, the wear combos work
 * only for cWear, and the child kit works only for cWeapon. The sound and graphics choosers are
 * std::function members set in the constructor, and chosen names are checked by reading or loading
 * before they reach a field.
 */
#include "editor/dialogs/CItemEditorDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <system_error>
#include <vector>

#include "GSys/Core/GError.h"
#include "GSys/Files/GFile.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Sprites/GSpr.h"
#include "editor/dialogs/CDataBrowserDlg.h"
#include "editor/dialogs/CHumanEditorDlg.h"
#include "editor/model/GameCalls.h"
#include "editor/model/ItemDescriptions.h"
#include "editor/model/TemplateText.h"
#include "editor/widgets/CMessage.h"
#include "platform/GameName.h"
#include "platform/GameText.h"
#include "platform/WavFile.h"

namespace fs = std::filesystem;

namespace {

// The order sets ClassDigit's result, which is the index plus one.
const char* const kItemClasses[] = {"cItem", "cWeapon", "cAmmo", "cWear", "cHealth"};

// Numbers as Apply writes them (require is written as text).
// Pictures and sprites the engine's sprite loader reads; other graphics
// (films, backgrounds) are only checked to be there.
bool SpriteLoaderReads(const std::string& name)
{
    // The last four characters of the lowered name are compared, so "Box.TGA" matches ".tga" and
    // "film.avi" does not; names shorter than four characters never match.
    const std::string lower = GameName_Lower(name);
    for (const char* extension : {".tga", ".bmp", ".iff", ".sp8", ".spl", ".spx"})
        if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, extension) == 0)
            return true;
    return false;
}

}  // namespace

CItemEditorDlg::CItemEditorDlg(const std::string& object, QWidget* parent)
    : CTemplateEditor(object, "CItem - Object Editor", parent)
{
    auto* texts = new QGridLayout;
    AddEdit(texts, 0, 0, "txtName", "txtname:");
    AddEdit(texts, 1, 0, "gfxObj");
    auto* gfxChoose = new QPushButton("...", this);
    gfxChoose->setFixedWidth(28);
    texts->addWidget(gfxChoose, 1, 2);
    AddEdit(texts, 2, 0, "txtDesc");
    AddEdit(texts, 3, 0, "dlgDesc");
    AddEdit(texts, 4, 0, "onuse", "OnUse:");
    // The sound rows go from 5 to 7, with "..." in column 2 and ">" in column 3; each lambda
    // copies its key, so each button acts on its own field.
    const char* const sounds[][2] = {{"sndPick", "Pick:"}, {"sndDrop", "Drop:"}, {"sndUse", "Use:"}};
    for (int i = 0; i < 3; ++i) {
        const std::string key = sounds[i][0];
        AddEdit(texts, 5 + i, 0, key, sounds[i][1]);
        auto* choose = new QPushButton("...", this);
        auto* play = new QPushButton(">", this);
        choose->setFixedWidth(28);
        play->setFixedWidth(28);
        texts->addWidget(choose, 5 + i, 2);
        texts->addWidget(play, 5 + i, 3);
        connect(choose, &QPushButton::clicked, this, [this, key] { ChooseSound(key); });
        connect(play, &QPushButton::clicked, this, [this, key] { PlaySound(key); });
    }
    connect(gfxChoose, &QPushButton::clicked, this, &CItemEditorDlg::ChooseGraphic);

    auto* choices = new QGridLayout;
    AddChoice(choices, 0, 0, "prefix", "prefix:", false);
    AddChoice(choices, 1, 0, "name", "name:", false);
    AddChoice(choices, 2, 0, "postfix", "postfix:", false);
    AddChoice(choices, 3, 0, "subclass", "subclass:", false);
    AddChoice(choices, 4, 0, "wearINV", "wearINV:", false);
    AddChoice(choices, 5, 0, "wearNOR", "wearNOR:", false);
    AddChoice(choices, 6, 0, "grabable", "grabable:", true);
    AddChoice(choices, 7, 0, "hand", "hand:", true);
    AddChoice(choices, 8, 0, "sex", "sex:", true);
    AddChoice(choices, 9, 0, "portable", "portable:", true);

    auto* numbers = new QGridLayout;
    // row grows only for the edits added, so the number edits stay in consecutive rows.
    int row = 0;
    // The numbers' edits, with "require" (a text) where the file has it.
    for (const TemplateText::Field& field : TemplateText::kItemFields)
        if (field.kind == TemplateText::Field::kNumber || std::strcmp(field.key, "require") == 0)
            AddEdit(numbers, row++, 0, field.key);

    auto* description = new QGroupBox("desc", this);
    descKeys = new QComboBox(description);
    descKeys->setEditable(true);
    descKeys->setInsertPolicy(QComboBox::NoInsert);
    descText = new QPlainTextEdit(description);
    descSave = new QPushButton("SAVE", description);
    auto* descLayout = new QVBoxLayout(description);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(descKeys, 1);
    keyRow->addWidget(descSave);
    descLayout->addLayout(keyRow);
    descLayout->addWidget(descText, 1);
    // The description combo is built here rather than by AddChoice, so it is entered under "desc"
    // by hand; false matches the other choices whose text, not position, is written.
    choices_["desc"] = descKeys;
    byPosition_["desc"] = false;
    // Only a pick from the list shows a text; typing a key alone leaves descText as it was.
    connect(descKeys, &QComboBox::activated, this, &CItemEditorDlg::ShowDescription);
    connect(descSave, &QPushButton::clicked, this, [this] { SaveDescription(); });

    auto* kits = new QHBoxLayout;
    kits->addWidget(AddPair("kit_prefix", "Random Prefix", CChoicePair::kRandom));
    kits->addWidget(AddPair("kit_postfix", "Random Postfix", CChoicePair::kRandom));
    kits->addWidget(AddPair("kit_child", "Random Child / Ammo", CChoicePair::kRandom));

    auto* top = new QHBoxLayout;
    top->addLayout(texts, 2);
    top->addLayout(choices, 1);
    top->addLayout(numbers, 1);
    top->addWidget(description, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(kits, 1);
    layout->addLayout(CommonControls());

    // The wear combos can be used only for cWear, the same case in which ApplyValues writes them.
    const bool wear = IsWear();
    Choice("wearINV")->setEnabled(wear);
    Choice("wearNOR")->setEnabled(wear);
    // Only weapons take ammunition.
    if (ClassDigit(class_) != 2) {
        CChoicePair& child = Pair("kit_child");
        for (QWidget* control : {static_cast<QWidget*>(child.available), static_cast<QWidget*>(child.add),
                                 static_cast<QWidget*>(child.remove)})
            control->setEnabled(false);
    }

    // A cancelled file dialog returns an empty path, which becomes nullopt.
    soundFile = [this]() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(this, QString(), "Data/Sound", "Wav (*.wav)");
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
    // The data browser opens in graphics mode, preset with the current gfxObj text.
    graphicsChooser = [this](const std::string& preset) {
        return CDataBrowserDlg::Choose(CDataBrowserDlg::kGraphics, preset, this);
    };
    Open();
}

int CItemEditorDlg::ClassDigit(const std::string& objectClass)
{
    // The match ignores case, so "CWEAPON" gives 2; any other class gives 0, and FillChoices then
    // asks for tables such as "IName.0".
    for (int i = 0; i < 5; ++i)
        if (strcasecmp(objectClass.c_str(), kItemClasses[i]) == 0)
            return i + 1;
    return 0;
}

std::optional<std::string> CItemEditorDlg::SoundName(std::string path)
{
    path = GameName_Slashed(path);
    const std::string lower = GameName_Lower(path);
    // The search runs on the lowered copy, so the folder matches in any case, while the name is
    // cut from the original path and keeps its case; the last occurrence wins.
    const std::size_t folder = lower.rfind("data/sound/");
    if (folder == std::string::npos)
        return std::nullopt;
    const std::size_t start = folder + std::strlen("data/sound/");
    if (path.size() < start + 4)
        return std::nullopt;
    // The last four characters are dropped as the extension; for example
    // "C:/Game/Data/Sound/Items/Pick.wav" gives "Items/Pick", and "Data/Sound/.wav" gives an empty
    // name, so none.
    const std::string name = path.substr(start, path.size() - start - 4);
    if (name.empty())
        return std::nullopt;
    return name;
}

bool CItemEditorDlg::IsWear() const
{
    return strcasecmp(class_.c_str(), "cWear") == 0;
}

void CItemEditorDlg::FillChoices()
{
    const auto table = [](const std::string& name) {
        return GameCalls::TableEntries(name).value_or(std::vector<std::string>{});
    };
    // For example cAmmo gives "3", so the name combo reads "IName.3".
    const std::string digit = std::to_string(ClassDigit(class_));
    FillChoice(Choice("prefix"), table("DPrefix"));
    FillChoice(Choice("postfix"), table("DPostfix"));
    FillChoice(Choice("name"), table("IName." + digit));
    FillChoice(Choice("subclass"), table("ISubClass." + digit));
    FillChoice(Choice("wearINV"), table("IWearINV"));
    FillChoice(Choice("wearNOR"), table("IWearNOR"));
    FillChoice(Choice("grabable"), table("IGrabable"));
    FillChoice(Choice("hand"), table("IHand"));
    FillChoice(Choice("sex"), table("SexDef"));
    FillChoice(Choice("portable"), table("BoolDef"));
    FillAvailable(Pair("kit_prefix"), table("DPrefix"));
    FillAvailable(Pair("kit_postfix"), table("DPostfix"));
    // Folder 2 is cAmmo, so the child kit offers the ammunition templates with "a." in front.
    FillAvailable(Pair("kit_child"), CHumanEditorDlg::ItemTemplates({2}));
    FillDescriptions();
}

void CItemEditorDlg::FillDescriptions()
{
    // The typed key is kept and put back after the rebuild; signals are blocked so that clearing
    // and refilling the combo does not fire its handlers.
    const QString shown = descKeys->currentText();
    const QSignalBlocker blocker(descKeys);
    descKeys->clear();
    const std::optional<GString> bytes = ItemDescriptions::Read();
    // When the file is unreadable or holds no keys, a log line is written and the list stays
    // empty.
    if (!bytes) {
        GSys_Log("Object editor: %s cannot be read; no descriptions are listed\n", ItemDescriptions::kPath);
    } else {
        const std::vector<ItemDescriptions::Entry> entries = ItemDescriptions::Parse(*bytes);
        if (entries.empty())
            GSys_Log("Object editor: %s holds no key lines\n", ItemDescriptions::kPath);
        for (const ItemDescriptions::Entry& entry : entries)
            descKeys->addItem(GameText_ToQt(entry.key));
    }
    // findText gives -1 for a key that is not listed, which leaves nothing selected; setEditText
    // then restores the typed text anyway.
    descKeys->setCurrentIndex(descKeys->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
    descKeys->setEditText(shown);
}

void CItemEditorDlg::ShowDescription()
{
    const std::string key = GameText_FromQt(descKeys->currentText());
    descText->clear();
    // The file is read again on every call; the first entry whose key equals the combo text is
    // shown, and an unknown key leaves the text empty.
    const std::optional<GString> bytes = ItemDescriptions::Read();
    if (!bytes)
        return;
    for (const ItemDescriptions::Entry& entry : ItemDescriptions::Parse(*bytes))
        if (entry.key == key) {
            descText->setPlainText(GameText_ToQt(entry.text));
            return;
        }
}

bool CItemEditorDlg::SaveDescription()
{
    const std::string key = GameText_FromQt(descKeys->currentText());
    // An empty key is refused before the file is touched.
    if (key.empty()) {
        CMessage_Show(this, "Choose or type a description key first: nothing was saved.");
        return false;
    }
    std::string reason;
    if (!ItemDescriptions::Save(key, GameText_FromQt(descText->toPlainText()), reason)) {
        CMessage_Show(this, "The description was not saved: " + QString::fromLocal8Bit(reason.c_str()) +
                                ". The file stays as it was.");
        return false;
    }
    // After a successful save the key list is refilled, so a new key appears in it; the method
    // returns true only in that case.
    FillDescriptions();
    return true;
}

void CItemEditorDlg::ChooseSound(const std::string& key)
{
    // A missing chooser and a cancelled dialog both end here with the field unchanged.
    const std::optional<QString> path = soundFile ? soundFile() : std::nullopt;
    if (!path)
        return;
    const std::optional<std::string> name = SoundName(GameText_FromQt(*path));
    // A file outside Data/Sound leaves the field unchanged and shows a message instead.
    if (!name) {
        CMessage_Show(this, "Sounds are taken from the folder Data/Sound: " + *path + " lies outside it.");
        return;
    }
    Edit(key)->setText(GameText_ToQt(*name));
}

void CItemEditorDlg::PlaySound(const std::string& key)
{
    const std::string name = Text(key);
    if (name.empty())
        return;
    const std::string path = GFileManager::Resolve(GFileManager::kSound, name);
    const std::optional<GString> bytes = GFileManager::Instance().ReadWhole(path.c_str());
    // The preset reason stands when the file cannot be read; ParseWavFile may replace it with its
    // own reason when the bytes are not a sound it accepts.
    std::string reason = "it cannot be found";
    WavSound sound;
    // The game plays the sound only after its bytes parse as a WAV file.
    if (bytes && ParseWavFile({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()}, sound, reason)) {
        GameCalls::PlaySound(name);
        return;
    }
    CMessage_Show(this, "The sound " + GameText_ToQt(path) + " cannot be played: " + GameText_ToQt(reason) + ".");
}

void CItemEditorDlg::ChooseGraphic()
{
    const std::optional<std::string> chosen = graphicsChooser ? graphicsChooser(Text("gfxObj")) : std::nullopt;
    // A cancelled browser and Blank, which gives an empty name, both leave gfxObj unchanged.
    if (!chosen || chosen->empty())
        return;
    const std::string path = GFileManager::Resolve(GFileManager::kGraphic, *chosen);
    // Opened, not read: a film may be large.
    GFileManager& files = GFileManager::Instance();
    GFile* file = files.Open(path.c_str(), "rb");
    bool readable = file != nullptr;
    files.Close(file);
    // Only the formats the sprite loader reads are also loaded; other graphics need only open.
    if (readable && SpriteLoaderReads(*chosen)) {
        GSpr sprite;
        readable = sprite.LoadFrom(path);
    }
    if (!readable) {
        CMessage_Show(this, "The graphic " + GameText_ToQt(path) + " cannot be read: gfxObj stays as it was.");
        return;
    }
    // The name goes into the edit and the object together, and RestoreData is called on the object
    // afterwards.
    Edit("gfxObj")->setText(GameText_ToQt(*chosen));
    AssignText("gfxObj", *chosen);
    GameCalls::RestoreData(object_);
}

void CItemEditorDlg::LoadLists(const std::string& table, bool)
{
    // The fromTemplate flag is ignored: objects and templates both keep their kits under
    // "<table>.kit_<key>".
    for (const char* key : {"kit_prefix", "kit_postfix", "kit_child"})
        Pair(key).SetEntries(GameCalls::TableEntries(table + "." + key).value_or(std::vector<std::string>{}));
    // The description of the current key is shown again after each load.
    ShowDescription();
}

bool CItemEditorDlg::ReadValues()
{
    const std::vector<const char*> keys = TemplateText::Keys(TemplateText::kItemFields, TemplateText::Field::kNumber);
    return ReadNumbers({keys.begin(), keys.end()}, numbers_);
}

void CItemEditorDlg::ApplyValues()
{
    for (const char* key : {"txtName", "gfxObj", "txtDesc", "dlgDesc", "onuse"})
        AssignText(key, Text(key));
    for (const char* key : {"portable", "grabable", "hand", "sex"})
        AssignNumber(key, Position(key));
    for (const char* key : {"sndPick", "sndDrop", "sndUse"})
        AssignText(key, Text(key));
    for (const char* key : TemplateText::Keys(TemplateText::kItemFields, TemplateText::Field::kNumber))
        AssignNumber(key, numbers_.at(key));
    // "require" is not a number field, so it is written as text, apart from the number keys.
    AssignText("require", Text("require"));
    for (const char* key : {"name", "subclass", "prefix", "postfix"})
        AssignText(key, Selected(key));
    if (IsWear()) {
        AssignText("wearINV", Selected("wearINV"));
        AssignText("wearNOR", Selected("wearNOR"));
    }
    AssignNumber("nonglob", nonglob->isChecked() ? 1 : 0);
    // desc is written as the combo's text, whether it names a listed key or not.
    AssignText("desc", GameText_FromQt(descKeys->currentText()));
}

std::string CItemEditorDlg::TemplateBytes()
{
    TemplateText::Values values = Gather(TemplateText::kItemFields);
    // desc is set from the combo's text over anything Gather put under that key.
    values.texts["desc"] = GameText_FromQt(descKeys->currentText());
    return TemplateText::Write(TemplateText::kItemFields, values);
}

std::string CItemEditorDlg::PreviewArguments()
{
    // For example gfxObj "box.tga" gives "-f [box.tga]".
    return "-f [" + Text("gfxObj") + "]";
}

std::vector<std::string> CItemEditorDlg::PreviewLayers()
{
    const std::string gfx = Text("gfxObj");
    // An empty gfxObj keeps a single empty slot instead of resolving an empty name.
    return {gfx.empty() ? std::string() : GFileManager::Resolve(GFileManager::kGraphic, gfx)};
}

std::vector<QWidget*> CItemEditorDlg::TemplateControls()
{
    std::vector<QWidget*> controls;
    std::vector<std::string> keys = {"kit_prefix", "kit_postfix"};
    // Only weapons list the child kit's controls, matching the constructor, which disables them
    // for the other classes.
    if (ClassDigit(class_) == 2)
        keys.push_back("kit_child");
    for (const std::string& key : keys) {
        CChoicePair& pair = Pair(key);
        controls.insert(controls.end(), {pair.available, pair.add, pair.remove});
    }
    return controls;
}
