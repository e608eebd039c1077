#include "editor/model/TemplateText.h"

#include <strings.h>

namespace TemplateText {

namespace {

// One "  key = [[value]],\n" line.
void Line(std::string& out, const char* key, std::string_view value)
{
    out += "  ";
    out += key;
    out += " = ";
    out += LongString(value);
    out += ",\n";
}

// "  kit_x = {[[a]],[[b]],},\n": entries follow each other with no
// separator but their commas.
void Kit(std::string& out, const char* key, const std::vector<std::string>& entries)
{
    out += "  ";
    out += key;
    out += " = {";
    for (const std::string& entry : entries) {
        out += LongString(entry);
        out += ',';
    }
    out += "},\n";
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

std::vector<const char*> Keys(std::span<const Field> fields, Field::Kind kind)
{
    std::vector<const char*> keys;
    for (const Field& field : fields)
        if (field.kind == kind)
            keys.push_back(field.key);
    return keys;
}

std::string Write(std::span<const Field> fields, const Values& values)
{
    static const std::vector<std::string> kNoEntries;
    const bool wear = strcasecmp(values.objectClass.c_str(), "cWear") == 0;
    std::string out = "tml = {\n";
    for (const Field& field : fields) {
        if (!field.wearOnly || wear) {
            const auto text = values.texts.find(field.Control());
            const auto kit = values.kits.find(field.Control());
            switch (field.kind) {
            case Field::kKit:
                Kit(out, field.key, kit == values.kits.end() ? kNoEntries : kit->second);
                break;
            case Field::kClass:
                Line(out, field.key, values.objectClass);
                break;
            case Field::kFlag:
                Line(out, field.key, values.nonglob ? "1" : "0");
                break;
            default:
                Line(out, field.key, text == values.texts.end() ? std::string() : text->second);
            }
        }
        if (field.groupEnd)
            out += "\n";
    }
    out += "}";
    return out;
}

}  // namespace TemplateText
