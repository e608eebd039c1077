// The text of a template file (".tml" under "Logic/Templates/<class>/"): one
// Lua assignment of a table constructor to the global `tml`, every value in
// long brackets so that it reads back as a string. Pure functions of the
// values, so the bytes can be checked exactly.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace TemplateText {

// One field of a template file, in the order written. A text is written in
// long brackets; a position (of a choice list, -1 for none) and the flag as
// their numbers; a kit as a list of long strings; the class is the object's.
struct Field {
    enum Kind { kText, kNumber, kPosition, kKit, kClass, kFlag };
    const char* key;
    Kind kind;
    // The dialog's control, when its key differs from the file's.
    const char* control = nullptr;
    // Ends a group of the file: a blank line follows, also when the field
    // itself is left out.
    bool groupEnd = false;
    // Written only for the class "cWear" (any case).
    bool wearOnly = false;

    const char* Control() const { return control ? control : key; }
};

// A number field is written as its text; the editors check it is a number
// before they apply it.
inline constexpr Field kHumanFields[] = {
    {"txtName", Field::kText}, {"txtDesc", Field::kText}, {"dlgDesc", Field::kText, nullptr, true},
    {"race", Field::kText}, {"sndScheme", Field::kText}, {"ai", Field::kText}, {"script", Field::kText},
    {"wambient", Field::kPosition},
    {"packsize", Field::kNumber}, {"strength", Field::kNumber}, {"radius", Field::kNumber},
    {"charisma", Field::kNumber}, {"endurance", Field::kNumber}, {"inteligence", Field::kNumber},
    {"speed", Field::kNumber}, {"luck", Field::kNumber}, {"agility", Field::kNumber}, {"level", Field::kNumber},
    {"experience", Field::kNumber}, {"toroll", Field::kNumber}, {"hitpoints", Field::kNumber},
    {"maxhitpoints", Field::kNumber}, {"armorclass", Field::kNumber}, {"tohit", Field::kNumber},
    {"tomiss", Field::kNumber}, {"damage", Field::kNumber}, {"damagebonus", Field::kNumber, nullptr, true},
    {"kit_skills", Field::kKit, "skills"}, {"kit_skillssp", Field::kKit, "skillssp", true},
    {"kit_ambients", Field::kKit, "ambients"}, {"kit_backpack", Field::kKit, "backpack"},
    {"kit_belt", Field::kKit, "belt"}, {"kit_hand", Field::kKit, "hand", true},
    {"kit_head", Field::kKit, "head"}, {"kit_torso", Field::kKit, "torso"}, {"kit_legs", Field::kKit, "legs", true},
    {"_class", Field::kClass}, {"portable", Field::kPosition}, {"nonglob", Field::kFlag},
};

// "require" is written among the numbers but taken as a text.
inline constexpr Field kItemFields[] = {
    {"txtName", Field::kText}, {"gfxObj", Field::kText}, {"txtDesc", Field::kText}, {"dlgDesc", Field::kText},
    {"onuse", Field::kText, nullptr, true},
    {"prefix", Field::kText}, {"name", Field::kText}, {"postfix", Field::kText}, {"subclass", Field::kText},
    {"wearINV", Field::kText, nullptr, false, true}, {"wearNOR", Field::kText, nullptr, true, true},
    {"grabable", Field::kPosition}, {"hand", Field::kPosition}, {"sex", Field::kPosition, nullptr, true},
    {"sndPick", Field::kText}, {"sndDrop", Field::kText}, {"sndUse", Field::kText, nullptr, true},
    {"weight", Field::kNumber}, {"amount", Field::kNumber}, {"maxamount", Field::kNumber},
    {"price", Field::kNumber}, {"speed", Field::kNumber}, {"durability", Field::kNumber},
    {"area", Field::kNumber}, {"require", Field::kText}, {"desc", Field::kText}, {"damage", Field::kNumber},
    {"kit_prefix", Field::kKit}, {"kit_postfix", Field::kKit}, {"kit_child", Field::kKit, nullptr, true},
    {"_class", Field::kClass}, {"portable", Field::kPosition}, {"nonglob", Field::kFlag},
};

// The keys of the fields of one kind, in the order written.
std::vector<const char*> Keys(std::span<const Field> fields, Field::Kind kind);

// What a dialog gathered for a template, by control key: texts (numbers and
// positions as their texts) and kits.
struct Values {
    std::map<std::string, std::string> texts;
    std::map<std::string, std::vector<std::string>> kits;
    std::string objectClass;
    bool nonglob = false;
};

// The value as a Lua long string, "[[value]]" where that reads back as the
// same bytes; otherwise with the lowest level of "=" that does
// ("[=[a]]b]=]"): a value holding "]]" or "[[", or ending in "]", would
// otherwise end the string early or break the file.
std::string LongString(std::string_view value);

// The file of the fields; a value the dialog did not gather is written empty.
std::string Write(std::span<const Field> fields, const Values& values);

}  // namespace TemplateText
