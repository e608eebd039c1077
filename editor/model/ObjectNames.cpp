#include "editor/model/ObjectNames.h"

#include <QSettings>
#include <algorithm>
#include <utility>

#include "GSys/Core/GError.h"
#include "GSys/Lua/GLua.h"
#include "editor/model/GameCalls.h"
#include "platform/GameName.h"
#include "platform/PathResolver.h"

const char* const kNameRefusal = "Nazwij obiekt !!!\nNazwa nie może zaczynać się od cyfry !!!";
const char* const kNameTaken = "Taki obiekt juz istnieje, zmień nazwę !!!";
const char* const kNameEmpty = "Nazwij obiekt !!!\nNazwa nie może być pusta !!!";
const char* const kNameNotLua =
    "Nazwa musi być nazwą zmiennej Lua !!!\nTylko litery A-Z i a-z (bez polskich znaków), cyfry i podkreślenie _, "
    "bez spacji i cudzysłowów, i nie słowo kluczowe (np. end).";

bool ObjectNames_Same(std::string_view a, std::string_view b)
{
    return GameName_Equal(a, b);
}

bool ObjectNames_FirstCharacterFits(const std::string& name)
{
    const auto first = static_cast<signed char>(name.empty() ? '\0' : name.front());
    return first >= 'A' && first <= 'z';
}

std::optional<QString> ObjectNames_Refusal(const std::string& name)
{
    // Each refusal says what is wrong with the name.
    if (name.find_first_not_of(" \t") == std::string::npos)
        return QString::fromUtf8(kNameEmpty);
    const bool digitFirst = name.front() >= '0' && name.front() <= '9';
    if (digitFirst || ObjectNames_Same(name, "TempObj") || ObjectNames_Same(name, "Temp_Level"))
        return QString::fromUtf8(kNameRefusal);
    if (!LuaIsName(name))
        return QString::fromUtf8(kNameNotLua);
    if (!ObjectNames_FirstCharacterFits(name))
        return QString::fromUtf8(kNameRefusal);
    return std::nullopt;
}

std::optional<QString> ObjectNames_LevelRefusal(const std::string& name)
{
    if (auto refusal = ObjectNames_Refusal(name))
        return refusal;
    const std::size_t longest = PathResolver::instance().longestName("data/levels");
    const std::pair<const char*, const char*> names[] = {
        {"", "the name of its folder"}, {".cLevel", "the name of its description file"},
        {".map", "the name of its walk map file"}};
    for (const auto& [suffix, what] : names)
        if (const auto problem = PathResolver::nameProblem(name + suffix, longest))
            return QString("The level cannot be named so: as %1, %2.").arg(what, QString::fromStdString(*problem));
    return std::nullopt;
}

bool ObjectNames_Exists(const std::string& name)
{
    return GameCalls::GlobalExists(name);
}

long long ObjectNames_NextNumber(long long& memory)
{
    QSettings profile("Tarnwell", "KRE_Edit");
    const QVariant stored = profile.value("Variables/ObjCounter");
    long long counter = memory;
    if (stored.isValid()) {
        bool number = false;
        const long long read = stored.toString().trimmed().toLongLong(&number);
        if (number)
            counter = read;
        else
            GSys_Log("The profile's ObjCounter \"%s\" is not a number; counting on from %lld\n",
                     stored.toString().toUtf8().constData(), memory);
    }
    memory = counter + 1;
    profile.setValue("Variables/ObjCounter", memory);
    return memory;
}
