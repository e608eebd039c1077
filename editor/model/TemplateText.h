// The text of a template file (".tml" under "Logic/Templates/<class>/"): one
// Lua assignment of a table constructor to the global `tml`, every value in
// long brackets so that it reads back as a string. Pure functions of the
// values, so the bytes can be checked exactly.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace TemplateText {

// The number fields of a character, in the order they are written and applied.
inline constexpr std::array<const char*, 19> kHumanNumbers = {
    "packsize", "strength", "radius",     "charisma",     "endurance",  "inteligence", "speed",
    "luck",     "agility",  "level",      "experience",   "toroll",     "hitpoints",   "maxhitpoints",
    "armorclass", "tohit",  "tomiss",     "damage",       "damagebonus"};
// The item's plain fields written between the sounds and `desc`.
inline constexpr std::array<const char*, 8> kItemNumbers = {"weight", "amount",     "maxamount", "price",
                                                            "speed",  "durability", "area",      "require"};

struct Human {
    std::string txtName, txtDesc, dlgDesc;
    std::string race, sndScheme, ai, script;
    int wambient = -1;  // selection positions, -1 for none
    std::array<std::string, kHumanNumbers.size()> numbers;  // the fields' texts
    std::vector<std::string> skills, skillssp, ambients, backpack, belt, hand, head, torso, legs;
    std::string objectClass;
    int portable = -1;
    bool nonglob = false;
};

struct Item {
    std::string txtName, gfxObj, txtDesc, dlgDesc, onuse;
    std::string prefix, name, postfix, subclass, wearINV, wearNOR;
    int grabable = -1, hand = -1, sex = -1;
    std::string sndPick, sndDrop, sndUse;
    std::array<std::string, kItemNumbers.size()> numbers;
    std::string desc, damage;
    std::vector<std::string> kitPrefix, kitPostfix, kitChild;
    std::string objectClass;  // "cWear" (any case) adds the two wear lines
    int portable = -1;
    bool nonglob = false;
};

// The value as a Lua long string, "[[value]]" where that reads back as the
// same bytes; otherwise with the lowest level of "=" that does
// ("[=[a]]b]=]"): a value holding "]]" or "[[", or ending in "]", would
// otherwise end the string early or break the file.
std::string LongString(std::string_view value);

std::string Write(const Human& values);
std::string Write(const Item& values);

}  // namespace TemplateText
