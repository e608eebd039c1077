#include "editor/model/GameCalls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <lua.hpp>
#include <utility>

#include "GSys/Core/GError.h"
#include "GSys/Core/GNumber.h"
#include "GSys/Lua/GLuaGuard.h"
#include "editor/model/EditorLua.h"
#include "platform/FileReplace.h"

namespace {

bool Clean(int status)
{
    return status == 0;
}

int Int(const char* path)
{
    return GSys_ToInt(LuaGetNumber(path));
}

std::string TextOrEmpty(const std::string& path)
{
    return LuaGetString(path.c_str()).value_or("");
}

// "{'a','b',}": the entries as a table literal.
std::string TableLiteral(const std::vector<std::string>& entries)
{
    std::string table = "{";
    for (const std::string& entry : entries)
        table += LuaQuote(entry, '\'') + ",";
    return table + "}";
}

// A method the object lacks would stop its statement with an error; the
// caller leaves it out instead, with a note. `call` may carry its arguments.
bool HasMethod(const std::string& object, const std::string& call)
{
    const std::string method = call.substr(0, call.find('('));
    if (std::strcmp(LuaGetType((object + "." + method).c_str()), "function") == 0)
        return true;
    GSys_Log("Object editor: %s has no method %s\n", object.c_str(), method.c_str());
    return false;
}

std::vector<GameCalls::Rgb> Colours(const char* table, int count)
{
    std::vector<GameCalls::Rgb> colours;
    if (!LuaIsTrue(table))
        return colours;
    for (int k = 1; k <= count; ++k) {
        const auto channel = [&](int i) {
            const std::string path = std::string(table) + "." + std::to_string(k) + "." + std::to_string(i);
            return std::clamp(Int(path.c_str()), 0, 255);
        };
        colours.push_back({channel(1), channel(2), channel(3)});
    }
    return colours;
}

// A new object's name stands unquoted in the statements that follow.
GameCalls::Refusal NameRefusal(const std::string& name)
{
    if (LuaIsName(name))
        return std::nullopt;
    return "\"" + name + "\" is no name a statement can use: no object was made.";
}

GameCalls::EditListener* gListener = nullptr;
int gQuiet = 0;

// Runs a value write and tells the listener what it replaced.
bool WriteValue(const GLuaKeys& keys, const std::function<bool()>& write)
{
    const GLuaValue before = LuaGetValue(keys);
    const bool ok = write();
    if (ok && gListener && gQuiet == 0)
        gListener->ValueWritten(keys, before, LuaGetValue(keys));
    return ok;
}

// The object methods that fill a character's chosen lists, by list.
const std::pair<const char*, const char*> kListMethods[] = {
    {"skills", "GetSkillNames()"},
    {"skillssp", "GetSkillSPNames()"},
    {"backpack", "GetEquipmentNames('BACKPACK')"},
    {"belt", "GetEquipmentNames('BELT')"},
    {"hand", "GetEquipmentNames('HAND')"},
};

}  // namespace

namespace GameCalls {

bool NewLevel()
{
    return Clean(EditorLua_DoString("Game:NewLevel()"));
}

bool LoadLevel(const std::string& level, bool leavePortable)
{
    return Clean(EditorLua_DoString("Game:LoadLevel(%s,%d)", LuaQuote(level).c_str(), leavePortable ? 1 : 0));
}

SaveOutcome SaveLevel()
{
    FileWriteBatch batch;
    std::optional<bool> answer;
    const bool ran = Clean(EditorLua_DoStringAnswer(answer, "return Game:SaveLevel()"));
    const bool synced = batch.Sync();
    SaveOutcome outcome;
    for (const FileWriteBatch::Failure& failure : batch.Failures())
        outcome.failedFiles.push_back({failure.path.Str(), failure.reason.Str()});
    outcome.saved = ran && answer.value_or(true) && synced && outcome.failedFiles.empty();
    return outcome;
}

bool ExportLevelTexts(const std::string& level)
{
    return Clean(EditorLua_DoString("ExportTextFromLevel(%s)", LuaQuote(level, '\'').c_str()));
}

std::optional<std::string> LevelName()
{
    return LuaGetString("Lev._name");
}

bool WorldAnimated()
{
    return std::strcmp(LuaGetType("Game.bUpdate"), "number") == 0 && LuaGetNumber("Game.bUpdate") != 0;
}

bool ToggleGrid()
{
    return Clean(EditorLua_DoString("if bShowGrid==0 then bShowGrid=1 else bShowGrid=0 end"));
}

bool ToggleZBuffer()
{
    return Clean(EditorLua_DoString("if bShowZbuf==0 then bShowZbuf=1 else bShowZbuf=0 end"));
}

bool EnableAlpha(bool on)
{
    return Clean(EditorLua_DoString(on ? "GD_EnableAlpha(1)" : "GD_EnableAlpha(0)"));
}

bool ToggleObjectEditing()
{
    return Clean(EditorLua_DoString("if bEditObjects==0 then bEditObjects=1 else bEditObjects=0 end"));
}

bool ToggleAreaEditing()
{
    return Clean(EditorLua_DoString("if bEditAS==0 then bEditAS=1 else bEditAS=0 end"));
}

bool SetMapEditing(bool on)
{
    const bool ok = Clean(EditorLua_DoString(on ? "bEditMap=1" : "bEditMap=0"));
    return Clean(EditorLua_DoString("bEditMapInv=0")) && ok;
}

bool SetMapRadius(int radius)
{
    return Clean(EditorLua_DoString("mapRad = %d", radius));
}

bool SetGroundColour(int colour)
{
    return Clean(EditorLua_DoString("colMapW=%d", colour));
}

bool SetObstacleHeight(int height)
{
    return Clean(EditorLua_DoString("colMapNW=%d", height / 10 + 100));
}

std::vector<Rgb> GroundColours(int count)
{
    return Colours("MapColGround", count);
}

std::vector<Rgb> ObstacleColours(int count)
{
    return Colours("MapColNoEntry", count);
}

bool SaveWalkMap(const std::string& level)
{
    const std::string quoted = LuaQuote("data/levels/" + level + "/" + level + ".map");
    return Clean(EditorLua_DoString("GMap_Save(%s)", quoted.c_str()));
}

bool DrawLevel()
{
    return Clean(EditorLua_DoString("Game:Draw()"));
}

bool SetLevelOrigin(int x, int y)
{
    const bool ok = Clean(EditorLua_DoString("Lev.x = %d", x));
    return Clean(EditorLua_DoString("Lev.y = %d", y)) && ok;
}

LevelArea ReadLevelArea()
{
    return {Int("Lev.x"), Int("Lev.y"), Int("Lev._w"), Int("Lev._h")};
}

std::string PickObject(int x, int y)
{
    std::string picked;
    // A picker that fails leaves an old answer in tmp: that names nothing.
    if (Clean(EditorLua_DoString("tmp = GObjects:PickXY(%d,%d)", x, y)))
        picked = LuaGetString("tmp").value_or("");
    LuaClearGlobal("tmp");
    return picked;
}

bool ResetClock()
{
    return Clean(EditorLua_DoString("GTimer_Reset()"));
}

bool SelectObject(const std::string& name)
{
    return Clean(EditorLua_DoString("SelectGO(%s)", name.c_str()));
}

bool CloneObject(const std::string& name, const std::string& clone)
{
    return Clean(EditorLua_DoString("CloneGO(%s,%s)", name.c_str(), LuaQuote(clone, '\'').c_str()));
}

bool DeleteObject(const std::string& name)
{
    return Clean(EditorLua_DoString("DeleteGO(%s)", name.c_str()));
}

bool RefreshEditor()
{
    return Clean(EditorLua_DoString("KRE_Refresh()"));
}

bool CenterOn(const std::string& name)
{
    return Clean(EditorLua_DoString("Lev:CenterOn(%s)", name.c_str()));
}

bool SaveObject(const std::string& name)
{
    return Clean(EditorLua_DoString("SaveObject(%s)", name.c_str()));
}

bool WriteObjectFile(const std::string& name)
{
    lua_State* L = GLua_State();
    if (!L || std::strcmp(LuaGetType("SaveObject"), "function") != 0 || std::strcmp(LuaGetType(name.c_str()), "table") != 0)
        return false;
    const int top = LuaPushPath("SaveObject");
    LuaPushPath(name.c_str());
    bool ran = false;
    {
        GLuaLimitScope scope(L);
        ran = lua_pcall(L, 1, 0, 0) == 0;
    }
    if (!ran)
        GSys_Log("SaveObject(%s) failed: %s\n", name.c_str(), lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    lua_settop(L, top);
    return ran;
}

bool EmptyLevel()
{
    return Clean(EditorLua_DoString("EmptyLevel()"));
}

bool SaveAsTemplate(const std::string& path, const std::string& name)
{
    return Clean(EditorLua_DoString("SaveAsTemplate(%s,%s)", LuaQuote(path).c_str(), name.c_str()));
}

bool RenameObject(const std::string& name, const std::string& newName)
{
    const bool ok = Clean(EditorLua_DoString("RenameGO(%s,%s)", name.c_str(), LuaQuote(newName).c_str()));
    if (ok && gListener && gQuiet == 0)
        gListener->ObjectRenamed(name, newName);
    return ok;
}

bool GlobalExists(const std::string& name)
{
    EditorLua_DoString("xtmp = 1");
    EditorLua_DoString("if %s == nil then xtmp = 0 end", name.c_str());
    const bool exists = LuaGetNumber("xtmp") == 1;
    EditorLua_DoString("xtmp = nil");
    return exists;
}

std::string ObjectClass(const std::string& name)
{
    return TextOrEmpty(name + "._class");
}

std::string ObjectLevel(const std::string& name)
{
    return TextOrEmpty(name + "._level");
}

std::vector<GameObject> ListObjects()
{
    GLuaKeys table = LuaSplitPath("GObjects.elements");
    if (std::strcmp(LuaGetValue(table).type, "nil") == 0)
        table = LuaSplitPath("GObjects.all.elements");
    std::vector<GameObject> objects;
    auto entries = LuaWalkTable(table);
    if (!entries)
        return objects;
    // By index, whatever order the table keeps them in: the first spelling
    // of a class is then always the same.
    std::stable_sort(entries->begin(), entries->end(), [](const GLuaField& a, const GLuaField& b) {
        return a.key.number && (!b.key.number || a.key.index < b.key.index);
    });
    int skipped = 0;
    // Each entry by its own key: a table with holes still lists every object.
    for (const GLuaField& entry : *entries) {
        GLuaKeys at = table;
        at.push_back(entry.key);
        at.push_back(GLuaKey{"_name"});
        const GLuaValue name = LuaGetValue(at);
        at.back() = GLuaKey{"_class"};
        const GLuaValue objectClass = LuaGetValue(at);
        if (!entry.reachable || std::strcmp(name.type, "string") != 0 || std::strcmp(objectClass.type, "string") != 0 ||
            name.text.empty()) {
            ++skipped;
            continue;
        }
        objects.push_back({name.text.Str(), objectClass.text.Str()});
    }
    if (skipped)
        GSys_Log("Game Objects: %d entries of %s have no _name and _class texts and are not listed\n", skipped,
                 LuaJoinPath(table).c_str());
    return objects;
}

std::optional<std::vector<std::string>> TableEntries(const std::string& table)
{
    const GLuaKeys keys = LuaSplitPath(table);
    const auto fields = keys.empty() ? std::nullopt : LuaWalkTable(keys);
    if (!fields)
        return std::nullopt;
    const auto text = [](const GLuaValue& value) -> std::optional<std::string> {
        if (std::strcmp(value.type, "string") == 0)
            return value.text.Str();
        if (std::strcmp(value.type, "number") == 0)
            return GSys_Format("%.14g", value.number);
        return std::nullopt;
    };
    std::vector<std::string> entries;
    for (const GLuaField& field : *fields) {
        std::optional<std::string> entry;
        if (std::strcmp(field.value.type, "table") == 0 && field.reachable) {
            GLuaKeys first = keys;
            first.push_back(field.key);
            first.push_back(GLuaKey{"1", true, 1});
            entry = text(LuaGetValue(first));
        } else {
            entry = text(field.value);
        }
        if (entry)
            entries.push_back(*entry);
        else
            GSys_Log("Object editor: %s.%s is a %s, not a text: left out of the list\n", table.c_str(),
                     field.key.text.c_str(), field.value.type);
    }
    return entries;
}

TemplateTable::TemplateTable(const std::string& path)
{
    EditorLua_DoString("tml = {}");
    ran_ = Clean(EditorLua_DoFile(path.c_str()));
}

TemplateTable::~TemplateTable()
{
    LuaClearGlobal(kTable);
}

bool GenerateFromTemplate(const std::string& object, const std::string& templateName)
{
    return Clean(EditorLua_DoString("GenerateFromTML(%s,%s)", object.c_str(), LuaQuote(templateName, '\'').c_str()));
}

bool SetFieldText(const std::string& object, const std::string& key, const std::string& text)
{
    return WriteValue(GLuaKeys{GLuaKey{object}, GLuaKey{key}}, [&] {
        return Clean(EditorLua_DoString("%s.%s = %s", object.c_str(), key.c_str(), LuaQuote(text, '\'').c_str()));
    });
}

bool SetFieldNumber(const std::string& object, const std::string& key, double number)
{
    return WriteValue(GLuaKeys{GLuaKey{object}, GLuaKey{key}}, [&] {
        return Clean(EditorLua_DoString("%s.%s = %f", object.c_str(), key.c_str(), number));
    });
}

bool RestoreData(const std::string& object)
{
    return Clean(EditorLua_DoString("%s:RestoreData()", object.c_str()));
}

std::vector<std::string> RaceSkills(int race)
{
    std::vector<std::string> skills;
    if (Clean(EditorLua_DoString("tmp = GetSkillNames(%d)", race)))
        skills = TableEntries("tmp").value_or(std::vector<std::string>{});
    EditorLua_DoString("tmp = nil");
    return skills;
}

std::vector<NamedList> CharacterLists(const std::string& object)
{
    std::vector<NamedList> lists;
    for (const auto& [key, call] : kListMethods) {
        NamedList list{key, {}};
        // A method that fails leaves the previous list in tmp: that list is not this one.
        if (HasMethod(object, call) && Clean(EditorLua_DoString("tmp = %s:%s", object.c_str(), call)))
            list.entries = TableEntries("tmp").value_or(std::vector<std::string>{});
        lists.push_back(std::move(list));
    }
    EditorLua_DoString("tmp = nil");
    return lists;
}

bool SetCharacterLists(const std::string& object, const CharacterKits& kits)
{
    const char* o = object.c_str();
    bool ok = true;
    if (HasMethod(object, "SetSkillFromNames"))
        ok = Clean(EditorLua_DoString("%s:SetSkillFromNames(%s)", o, TableLiteral(kits.skills).c_str()));
    ok = Clean(EditorLua_DoString("%s.ambients = %s", o, TableLiteral(kits.ambients).c_str())) && ok;
    if (HasMethod(object, "SetSkillSPFromNames"))
        ok = Clean(EditorLua_DoString("%s:SetSkillSPFromNames(%s)", o, TableLiteral(kits.skillssp).c_str())) && ok;
    if (std::strcmp(LuaGetType((object + ".layers").c_str()), "table") != 0)
        ok = Clean(EditorLua_DoString("%s.layers = {}", o)) && ok;
    for (int layer = 0; layer < 3; ++layer)
        ok = Clean(EditorLua_DoString("%s.layers[%d] = %s", o, layer + 1,
                                      LuaQuote(kits.layers[static_cast<std::size_t>(layer)], '\'').c_str())) &&
             ok;
    return ok;
}

bool PlaySound(const std::string& name)
{
    return Clean(EditorLua_DoString("GS_Sound(%s,100,0)", LuaQuote(name).c_str()));
}

bool SetValueText(const GLuaKeys& keys, const std::string& text)
{
    return WriteValue(keys, [&] {
        return Clean(EditorLua_DoString("%s = %s", LuaKeysExpression(keys).c_str(), LuaQuote(text, '\'').c_str()));
    });
}

bool SetValueNumber(const GLuaKeys& keys, double number)
{
    return WriteValue(keys, [&] { return Clean(EditorLua_DoString("%s = %f", LuaKeysExpression(keys).c_str(), number)); });
}

void SetEditListener(EditListener* listener)
{
    gListener = listener;
}

QuietEdits::QuietEdits()
{
    ++gQuiet;
}

QuietEdits::~QuietEdits()
{
    --gQuiet;
}

bool RestoreValue(const GLuaKeys& keys, const GLuaValue& value)
{
    const std::string target = LuaKeysExpression(keys);
    if (std::strcmp(value.type, "number") == 0)
        return Clean(EditorLua_DoString("%s = %.17g", target.c_str(), value.number));
    if (std::strcmp(value.type, "string") == 0)
        return Clean(EditorLua_DoString("%s = %s", target.c_str(), LuaQuote(value.text.Str(), '\'').c_str()));
    if (std::strcmp(value.type, "nil") == 0)
        return Clean(EditorLua_DoString("%s = nil", target.c_str()));
    return false;
}

bool ReloadObject(const std::string& name)
{
    const std::string level = LevelName().value_or("");
    bool ok = Clean(EditorLua_DoFile(("Data/Levels/" + level + "/" + name + ".scr").c_str()));
    // The class as the object's file left it.
    ok = Clean(EditorLua_DoFile(("Logic/Classes/" + ObjectClass(name) + ".lua").c_str())) && ok;
    ok = Clean(EditorLua_DoString("if %s.RestoreData then %s:RestoreData() end", name.c_str(), name.c_str())) && ok;
    return Clean(EditorLua_DoString("Game:Update()")) && ok;
}

bool RenameLevel(const std::string& oldName, const std::string& newName)
{
    const char* n = newName.c_str();
    const std::string quotedOld = LuaQuote(oldName), quotedNew = LuaQuote(newName);
    // A level folder's name need not be a Lua name: it is read as a field of
    // the globals then.
    bool ok = Clean(EditorLua_DoString("%s = clone(%s)", n, LuaKeysExpression({GLuaKey{oldName}}).c_str()));
    ok = Clean(EditorLua_DoString("%s._name = %s", n, quotedNew.c_str())) && ok;
    ok = Clean(EditorLua_DoString("rawset(globals(),%s, nil)", quotedOld.c_str())) && ok;
    ok = Clean(EditorLua_DoString("GObjects:OnLevelRename(%s,%s)", quotedOld.c_str(), quotedNew.c_str())) && ok;
    ok = Clean(EditorLua_DoString("%s._level = %s", n, quotedNew.c_str())) && ok;
    ok = Clean(EditorLua_DoString("Lev = %s", n)) && ok;
    if (gListener && gQuiet == 0)
        gListener->LevelRenamed(oldName, newName);
    return ok;
}

bool ReloadScript(const std::string& path, const std::string& className)
{
    bool ok = Clean(EditorLua_DoString("AfterFileReload=nil"));
    ok = Clean(EditorLua_DoFile(path.c_str())) && ok;
    ok = Clean(EditorLua_DoString("if AfterFileReload then AfterFileReload() end")) && ok;
    return Clean(EditorLua_DoString("GObjects:ReloadClass(%s)", LuaQuote(className).c_str())) && ok;
}

Refusal NewObjectFromClass(const std::string& path, const std::string& name, const std::string& className)
{
    // Both names stand unquoted in the statement.
    if (Refusal refusal = NameRefusal(name))
        return refusal;
    if (!LuaIsName(className))
        return "The class name " + className + " is no name a statement can use: no object was made.";
    const std::string statement = name + " = GObjects:New(" + LuaQuote(name) + "," + className + ")";
    if (statement.size() > kLongestNewObject)
        return "The class name " + className + " is too long for a new object.";
    EditorLua_DoFile(path.c_str());
    EditorLua_DoString("%s", statement.c_str());
    return std::nullopt;
}

Refusal NewObjectFromTemplate(const std::string& path, const std::string& templateName, const std::string& name)
{
    if (Refusal refusal = NameRefusal(name))
        return refusal;
    EditorLua_DoString("tml = {}");
    EditorLua_DoFile(path.c_str());
    const std::string objectClass = LuaGetString("tml._class").value_or("");
    // The class stands unquoted in the statement that makes the object.
    if (!LuaIsName(objectClass)) {
        LuaClearGlobal("tml");
        return "The template " + path + " names no class a statement can use (_class \"" + objectClass +
               "\"): no object was made.";
    }
    const std::string quotedTemplate = LuaQuote(templateName, '\'');
    EditorLua_DoString("tmpx1 = GObjects:New('tmpx1',%s)", objectClass.c_str());
    EditorLua_DoString("tmpx1.tml = %s", quotedTemplate.c_str());
    EditorLua_DoString("GenerateFromTML(tmpx1,%s)", quotedTemplate.c_str());
    EditorLua_DoString("SG:RestorePointers(tmpx1)");
    EditorLua_DoString("RenameGO(tmpx1,%s)", LuaQuote(name, '\'').c_str());
    EditorLua_DoString("tml = {}");
    EditorLua_DoString("tmpx1 = {}");
    LuaClearGlobal("tml");
    LuaClearGlobal("tmpx1");
    return std::nullopt;
}

bool RunTyped(const std::string& statement)
{
    return Clean(EditorLua_DoString("%s", statement.c_str()));
}

EditModes CurrentEditModes()
{
    return {Int("bEditObjects") == 1, Int("bEditAS") == 1, Int("bEditMap") == 1};
}

std::vector<ObjectPlace> ObjectPlaces()
{
    std::vector<ObjectPlace> places;
    for (const GameObject& object : ListObjects()) {
        if (!LuaIsName(object.name))
            continue;
        const std::string x = object.name + ".x", y = object.name + ".y";
        if (std::strcmp(LuaGetType(x.c_str()), "number") != 0 || std::strcmp(LuaGetType(y.c_str()), "number") != 0)
            continue;
        places.push_back({object.name, LuaGetNumber(x.c_str()), LuaGetNumber(y.c_str()),
                          LuaIsTrue((object.name + ".walking").c_str())});
    }
    return places;
}

bool PlaceObject(const std::string& name, double x, double y)
{
    const char* n = name.c_str();
    return Clean(EditorLua_DoString("%s.x, %s.y, %s.walking = %.17g, %.17g, nil "
                                    "if %s.wo then GMap_WOUpdate(%s.wo, %d, %d) end",
                                    n, n, n, x, y, n, n, GSys_ToInt(std::floor(x)), GSys_ToInt(std::floor(y))));
}

namespace {

bool Plain(const GLuaValue& value)
{
    return std::strcmp(value.type, "number") == 0 || std::strcmp(value.type, "string") == 0;
}

// The plain fields of the table at `keys`, and of its plain tables `depth` more levels down.
void AddPlainFields(const GLuaKeys& keys, int depth, std::vector<FieldValue>& fields)
{
    const auto walked = LuaWalkTable(keys);
    if (!walked)
        return;
    for (const GLuaField& field : *walked) {
        if (!field.reachable)
            continue;
        GLuaKeys inner = keys;
        inner.push_back(field.key);
        if (Plain(field.value))
            fields.push_back({inner, field.value});
        else if (depth > 0 && std::strcmp(field.value.type, "table") == 0 && !field.className)
            AddPlainFields(inner, depth - 1, fields);
    }
}

}  // namespace

std::vector<FieldValue> PlainFields(const std::string& name)
{
    std::vector<FieldValue> fields;
    AddPlainFields(LuaSplitPath(name), 1, fields);
    return fields;
}

std::vector<ZoneArea> ZoneAreas()
{
    std::vector<ZoneArea> zones;
    for (const GameObject& object : ListObjects()) {
        const std::string area = object.name + ".area";
        if (LuaIsName(object.name) && std::strcmp(LuaGetType(area.c_str()), "number") == 0)
            zones.push_back({object.name, LuaGetNumber(area.c_str())});
    }
    return zones;
}

std::vector<CacheEntry> CacheEntries()
{
    std::vector<CacheEntry> entries;
    const int count = Clean(EditorLua_DoString("tmp = GC_GCount()")) ? Int("tmp") : 0;
    for (int i = 0; i < count; ++i) {
        // An answer is read only when its call ran: else tmpN still holds the entry before.
        CacheEntry entry;
        if (Clean(EditorLua_DoString("tmp1 = GC_GPath(%d)", i)))
            entry.path = TextOrEmpty("tmp1");
        if (Clean(EditorLua_DoString("tmp2 = GC_GType(%d)", i)))
            entry.type = TextOrEmpty("tmp2");
        const bool delay = Clean(EditorLua_DoString("tmp3 = GC_GAccessDelay(%d)", i));
        const bool loaded = Clean(EditorLua_DoString("tmp4 = GC_IsLoaded(%d)", i));
        entry.accessDelayMs = delay ? LuaGetNumber("tmp3") : 0;
        entry.loaded = loaded && LuaGetNumber("tmp4") != 0;
        entries.push_back(std::move(entry));
    }
    for (const char* name : {"tmp", "tmp1", "tmp2", "tmp3", "tmp4"})
        EditorLua_DoString("%s = nil", name);
    return entries;
}

bool UnloadCache()
{
    return Clean(EditorLua_DoString("GC_UnloadAll()"));
}

bool ConvertCache()
{
    const bool ok = Clean(EditorLua_DoString("GC_PreloadAll()"));
    return Clean(EditorLua_DoString("GC_UnloadAll()")) && ok;
}

}  // namespace GameCalls
