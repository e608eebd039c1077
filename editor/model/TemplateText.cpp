#include "editor/model/TemplateText.h"

#include <strings.h>

namespace TemplateText {

namespace {

// One "  key = [[value]],\n" line.
void Field(std::string& out, const char* key, std::string_view value)
{
    out += "  ";
    out += key;
    out += " = ";
    out += LongString(value);
    out += ",\n";
}

void Position(std::string& out, const char* key, int position)
{
    Field(out, key, std::to_string(position));
}

// "  kit_x = {[[a]],[[b]],},\n" plus `after`: entries follow each other
// with no separator but their commas.
void Kit(std::string& out, const char* key, const std::vector<std::string>& entries, const char* after = "")
{
    out += "  ";
    out += key;
    out += " = {";
    for (const std::string& entry : entries) {
        out += LongString(entry);
        out += ',';
    }
    out += "},\n";
    out += after;
}

void Closing(std::string& out, const std::string& objectClass, int portable, bool nonglob)
{
    Field(out, "_class", objectClass);
    Position(out, "portable", portable);
    Position(out, "nonglob", nonglob ? 1 : 0);
    out += "}";
}

}  // namespace

std::string LongString(std::string_view value)
{
    for (std::size_t level = 0;; ++level) {
        const std::string equals(level, '=');
        const std::string close = "]" + equals + "]";
        // The string must end where the closing bracket starts; at level 0
        // a "[[" inside is refused by the reader as well.
        std::string candidate(value);
        candidate += close;
        if (candidate.find(close) != value.size())
            continue;
        if (level == 0 && value.find("[[") != std::string_view::npos)
            continue;
        return "[" + equals + "[" + std::string(value) + close;
    }
}

std::string Write(const Human& v)
{
    std::string out = "tml = {\n";
    Field(out, "txtName", v.txtName);
    Field(out, "txtDesc", v.txtDesc);
    Field(out, "dlgDesc", v.dlgDesc);
    out += "\n";
    Field(out, "race", v.race);
    Field(out, "sndScheme", v.sndScheme);
    Field(out, "ai", v.ai);
    Field(out, "script", v.script);
    Position(out, "wambient", v.wambient);
    for (std::size_t i = 0; i < kHumanNumbers.size(); ++i)
        Field(out, kHumanNumbers[i], v.numbers[i]);
    out += "\n";
    Kit(out, "kit_skills", v.skills);
    Kit(out, "kit_skillssp", v.skillssp, "\n");
    Kit(out, "kit_ambients", v.ambients);
    Kit(out, "kit_backpack", v.backpack);
    Kit(out, "kit_belt", v.belt);
    Kit(out, "kit_hand", v.hand, "\n");
    Kit(out, "kit_head", v.head);
    Kit(out, "kit_torso", v.torso);
    Kit(out, "kit_legs", v.legs, "\n");
    Closing(out, v.objectClass, v.portable, v.nonglob);
    return out;
}

std::string Write(const Item& v)
{
    std::string out = "tml = {\n";
    Field(out, "txtName", v.txtName);
    Field(out, "gfxObj", v.gfxObj);
    Field(out, "txtDesc", v.txtDesc);
    Field(out, "dlgDesc", v.dlgDesc);
    Field(out, "onuse", v.onuse);
    out += "\n";
    Field(out, "prefix", v.prefix);
    Field(out, "name", v.name);
    Field(out, "postfix", v.postfix);
    Field(out, "subclass", v.subclass);
    if (strcasecmp(v.objectClass.c_str(), "cWear") == 0) {
        Field(out, "wearINV", v.wearINV);
        Field(out, "wearNOR", v.wearNOR);
    }
    out += "\n";
    Position(out, "grabable", v.grabable);
    Position(out, "hand", v.hand);
    Position(out, "sex", v.sex);
    out += "\n";
    Field(out, "sndPick", v.sndPick);
    Field(out, "sndDrop", v.sndDrop);
    Field(out, "sndUse", v.sndUse);
    out += "\n";
    for (std::size_t i = 0; i < kItemNumbers.size(); ++i)
        Field(out, kItemNumbers[i], v.numbers[i]);
    Field(out, "desc", v.desc);
    Field(out, "damage", v.damage);
    Kit(out, "kit_prefix", v.kitPrefix);
    Kit(out, "kit_postfix", v.kitPostfix);
    Kit(out, "kit_child", v.kitChild, "\n");
    Closing(out, v.objectClass, v.portable, v.nonglob);
    return out;
}

}  // namespace TemplateText
