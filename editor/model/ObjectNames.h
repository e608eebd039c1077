// The rules a new object name must pass, in their order. The properties
// dialog applies all of them; the template editors the first and the
// existence check.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

// The refusal of a name that begins with a digit, or is reserved.
extern const char* const kNameRefusal;
// The refusals of an empty name, and of one a statement cannot use as a
// variable (a blank, a quote, a letter with a diacritic, a keyword).
extern const char* const kNameEmpty;
extern const char* const kNameNotLua;
// The refusal of a name some global already has.
extern const char* const kNameTaken;

// The first character, taken as a signed byte, lies between "A" and "z"
// (letters and the six signs between "Z" and "a"; no digit, no byte above 127).
bool ObjectNames_FirstCharacterFits(const std::string& name);
// The refusal by the rules that need no game: the first character, the
// reserved names "TempObj" and "Temp_Level" (in any case), and a name that
// cannot stand as a variable in a statement (letters, digits and "_" only,
// no reserved word of Lua). None when the name passes.
std::optional<QString> ObjectNames_Refusal(const std::string& name);
// The refusal of a level's new name: the rules above, and a name that the
// level's folder under "data/levels/" and its files "<name>.cLevel" and
// "<name>.map" can have on that file system. None when the name passes.
std::optional<QString> ObjectNames_LevelRefusal(const std::string& name);
// Whether a global of that name exists, as the game's interpreter answers
// through `xtmp` (which is cleared again). The name must have passed
// ObjectNames_Refusal.
bool ObjectNames_Exists(const std::string& name);
// Equal without regard to case.
bool ObjectNames_Same(std::string_view a, std::string_view b);

// The next number for a new object's name ("Barrel_42"), kept in the profile
// as Variables/ObjCounter and shared by every way of making an object. A
// profile value that is no number is logged and counting goes on from
// `memory`, the caller's own count, which follows every number handed out.
long long ObjectNames_NextNumber(long long& memory);
