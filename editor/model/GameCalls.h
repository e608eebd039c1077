// Every statement the editor sends to the game, and the answers it reads
// back: the one place where the editor's commands meet the game's scripts.
// Each function composes its statements, runs them as the designer's
// commands (EditorLua: an error is logged, never arms the error brake) and
// reads what the game answered. The scratch globals an answer passes through
// (tmp, tmp1 to tmp4, xtmp, tmpx1, and tml where the editor fills it) are nil
// again when a function returns.
//
// Object names stand in the statements unquoted, as variables: callers pass
// names that LuaIsName accepts. Texts are quoted as Lua literals. A function
// without an answer of its own answers whether every statement ran without
// error; the error itself is in the log.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GSys/Lua/GLua.h"

namespace GameCalls {

// Why a command was refused before anything ran; none when it ran.
using Refusal = std::optional<std::string>;

// Level: the game's level methods, the level on screen, the translators'
// text export of the level list.
bool NewLevel();
bool LoadLevel(const std::string& level, bool leavePortable);
// "return Game:SaveLevel()", the files it writes taken as one batch and
// synced once at its end. Not saved when the statement failed, the game
// answered nil (a game that answers nothing is judged by its files alone),
// or a file could not be written or synced.
struct FailedFile {
    std::string path;    // game bytes
    std::string reason;  // the system's text
};
struct SaveOutcome {
    bool saved = false;
    std::vector<FailedFile> failedFiles;
};
SaveOutcome SaveLevel();
bool ExportLevelTexts(const std::string& level);
// Lev._name; none while the game has no level.
std::optional<std::string> LevelName();
// Whether the game's world runs: Game.bUpdate is a number other than 0 (a
// game without the flag cannot be paused, and is not told apart).
bool WorldAnimated();

// View and modes: the edit bar's switches (grid, depth picture, alpha, the
// objects, areas and map modes), the map brush's radius and colours, the
// walk map's save, and the view's scrolling, drawing and picking.
bool ToggleGrid();
bool ToggleZBuffer();
bool EnableAlpha(bool on);
bool ToggleObjectEditing();
bool ToggleAreaEditing();
// The map mode on or off; the inverted brush is off either way.
bool SetMapEditing(bool on);
bool SetMapRadius(int radius);
// A ground colour, 1 to 9.
bool SetGroundColour(int colour);
// An obstacle of that height: its map cell value is height / 10 + 100.
bool SetObstacleHeight(int height);
struct Rgb {
    int red = 0, green = 0, blue = 0;  // 0 to 255 each
};
// The first `count` colours of MapColGround and MapColNoEntry, channels
// clamped to 0..255; none when the game has no such table.
std::vector<Rgb> GroundColours(int count);
std::vector<Rgb> ObstacleColours(int count);
// "data/levels/<level>/<level>.map".
bool SaveWalkMap(const std::string& level);
bool DrawLevel();
// The level's origin as the scripts keep it (Lev.x, Lev.y), in pixels.
bool SetLevelOrigin(int x, int y);
struct LevelArea {
    int x = 0, y = 0;           // Lev.x, Lev.y: the origin, pixels
    int width = 0, height = 0;  // Lev._w, Lev._h
};
LevelArea ReadLevelArea();
// The name of the object under the view's pixel; "" for none, also when
// the picker failed.
std::string PickObject(int x, int y);
// The game's clock restarts: no time jump after a command.
bool ResetClock();

// Objects: the object commands (select, clone, delete, frame, save, save as
// template, rename), the existence of a name, and the objects' list.
bool SelectObject(const std::string& name);
// "clone" is quoted: it is the new object's name.
bool CloneObject(const std::string& name, const std::string& clone);
bool DeleteObject(const std::string& name);
// The editor's view and tree again after a change (KRE_Refresh).
bool RefreshEditor();
bool CenterOn(const std::string& name);
bool SaveObject(const std::string& name);
// The game's SaveObject called with the object directly, not as a
// statement: the level's history writes its scratch copies this way, and
// they are no command of the designer's. False when the call failed.
bool WriteObjectFile(const std::string& name);
// Lets go of what editing loaded and no object uses.
bool EmptyLevel();
bool SaveAsTemplate(const std::string& path, const std::string& name);
bool RenameObject(const std::string& name, const std::string& newName);
// Whether a global of that name exists, as the interpreter answers it
// through xtmp.
bool GlobalExists(const std::string& name);
// The object's _class and _level; "" when it has none.
std::string ObjectClass(const std::string& name);
std::string ObjectLevel(const std::string& name);
struct GameObject {
    std::string name, objectClass;
};
// The objects of GObjects.elements (GObjects.all.elements when the first is
// missing) by index; entries without _name and _class texts are left out,
// with a note in the log.
std::vector<GameObject> ListObjects();

// Templates: what the character and item editors read and write: the game's
// choice tables, a template file read into tml, the generator, an object's
// fields, a character's lists through its methods, and sounds.
// The entries of a Lua table in the order of its walk: strings and numbers
// as they are, a table by its first element; none when there is no table.
// Other values are left out, with a note in the log.
std::optional<std::vector<std::string>> TableEntries(const std::string& table);
// A template file run into tml ("tml = {}", then the file), for the caller
// to read at kTable while the scope lives; tml is nil again when it ends.
class TemplateTable {
public:
    static constexpr const char* kTable = "tml";

    explicit TemplateTable(const std::string& path);
    ~TemplateTable();
    TemplateTable(const TemplateTable&) = delete;
    TemplateTable& operator=(const TemplateTable&) = delete;

    // Whether the file ran without error (a missing file runs nothing).
    bool Ran() const { return ran_; }

private:
    bool ran_;
};
bool GenerateFromTemplate(const std::string& object, const std::string& templateName);
// "<object>.<key> = '<text>'" and "<object>.<key> = <number>" (six decimals).
bool SetFieldText(const std::string& object, const std::string& key, const std::string& text);
bool SetFieldNumber(const std::string& object, const std::string& key, double number);
bool RestoreData(const std::string& object);
// The skills a race adds (GetSkillNames; the race's position in RaceName
// from 0, -1 for none).
std::vector<std::string> RaceSkills(int race);
// A character's chosen lists, read through its methods: skills, skillssp,
// backpack, belt, hand, in that order. A method that is missing or fails
// leaves its list empty (a missing one with a note in the log).
struct NamedList {
    std::string key;
    std::vector<std::string> entries;
};
std::vector<NamedList> CharacterLists(const std::string& object);
// What a character's Apply writes besides its fields: skills and special
// skills through its methods (when it has them), ambients, and the sprites
// of its three layers (head, torso, legs; "" for none).
struct CharacterKits {
    std::vector<std::string> skills, ambients, skillssp;
    std::array<std::string, 3> layers;
};
bool SetCharacterLists(const std::string& object, const CharacterKits& kits);
// A sound below Data/Sound/, named without its extension (or a path there).
bool PlaySound(const std::string& name);

// Properties and the Lua monitor: values written by key path, an object
// reloaded after its properties changed, a level renamed.
bool SetValueText(const GLuaKeys& keys, const std::string& text);
bool SetValueNumber(const GLuaKeys& keys, double number);
// Runs the object's file of the level on screen and its class file again,
// then its RestoreData and one game update.
bool ReloadObject(const std::string& name);
// The level's table under the new name, which the level and its objects
// take as theirs; Lev is the renamed level.
bool RenameLevel(const std::string& oldName, const std::string& newName);

// Scripts: the Logic Scripts bar's commands, and the designer's own typed
// statements.
// Runs the script again, with its AfterFileReload, and lets the class of
// that name take up its functions anew.
bool ReloadScript(const std::string& path, const std::string& className);
// Longest statement that makes an object from a class file, in bytes.
constexpr std::size_t kLongestNewObject = 255;
// Runs the class file, then makes the object "<name> = GObjects:New(...)".
// Refused when the class is no name a statement can use or the statement
// would be longer than kLongestNewObject.
Refusal NewObjectFromClass(const std::string& path, const std::string& name, const std::string& className);
// Makes the object from a template file: a scratch object tmpx1 of the
// template's _class, generated from the template, renamed to `name`.
// Refused when the template names no class a statement can use.
Refusal NewObjectFromTemplate(const std::string& path, const std::string& templateName, const std::string& name);
// A statement as the designer typed it (the console bar).
bool RunTyped(const std::string& statement);

// The level's history: what the edit modes change, read before and after a
// stroke of the mouse, and the places an undo puts objects back to.
struct EditModes {
    bool objects = false, areas = false, map = false;  // bEditObjects, bEditAS, bEditMap
};
EditModes CurrentEditModes();
struct ObjectPlace {
    std::string name;
    double x = 0, y = 0;   // level pixels
    bool walking = false;  // on its way somewhere by itself
};
// The objects that have a place (numbers x and y).
std::vector<ObjectPlace> ObjectPlaces();
// "<name>.x, <name>.y, <name>.walking = x, y, nil", and its walker moved there.
bool PlaceObject(const std::string& name, double x, double y);
// The number and text fields of the object and of its plain tables (a table
// that is no object, like the place it keeps as its home): what the game's
// drag may change beside the place.
struct FieldValue {
    GLuaKeys keys;
    GLuaValue value;
};
std::vector<FieldValue> PlainFields(const std::string& name);
struct ZoneArea {
    std::string name;
    double area = 0;  // the handle of the object's area
};
// The objects that hold an area (a number in their field area).
std::vector<ZoneArea> ZoneAreas();

// The designer's value writes (SetValueText/Number, SetFieldText/Number),
// object renames and level renames are told to a listener, with what they
// replaced, so that the level's history can take them back. Writes made
// while a QuietEdits lives (an undo or redo) are not told.
class EditListener {
public:
    virtual ~EditListener() = default;
    virtual void ValueWritten(const GLuaKeys& keys, const GLuaValue& before, const GLuaValue& after) = 0;
    virtual void ObjectRenamed(const std::string& name, const std::string& newName) = 0;
    virtual void LevelRenamed(const std::string& name, const std::string& newName) = 0;
};
// Null: no one listens.
void SetEditListener(EditListener* listener);
class QuietEdits {
public:
    QuietEdits();
    ~QuietEdits();
    QuietEdits(const QuietEdits&) = delete;
    QuietEdits& operator=(const QuietEdits&) = delete;
};
// Puts a value back as it was: a text, a number (exactly), or nil; false
// for a value of another kind.
bool RestoreValue(const GLuaKeys& keys, const GLuaValue& value);

// Cache: the cache monitor's list, read entry by entry, and its buttons.
struct CacheEntry {
    std::string path, type;
    double accessDelayMs = 0;  // since the entry was last used
    bool loaded = false;
};
std::vector<CacheEntry> CacheEntries();
bool UnloadCache();
// Loads every entry once and lets all go again.
bool ConvertCache();

}  // namespace GameCalls
