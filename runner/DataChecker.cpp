#include "runner/DataChecker.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <lua.hpp>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "GSys/Core/GError.h"
#include "GSys/Core/GException.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Files/GMemFile.h"
#include "GSys/Files/GPack.h"
#include "GSys/GSys.h"
#include "GSys/Lua/GHostLib.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Lua/GLua4.h"
#include "GSys/Sound/GSoundKit.h"
#include "platform/GameName.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLevels = "data/levels/";
// Folders under data/levels/ that hold no level.
constexpr const char* kNotLevels[] = {"xcommon", "xdeletedobjects"};
// The inactive speech pack keeps its language in its name; the engine does
// not register it, yet the program renames it into place.
constexpr const char* kSpeechPacks[] = {"speech_de.kre", "speech_en.kre"};
// A field whose text ends so names a file of the tree by its path.
constexpr const char* kFileExtensions[] = {".bgz", ".spx", ".sp8", ".tga", ".bmp", ".iff", ".avi",
                                           ".flm", ".anm", ".wav", ".ogg", ".mp3"};

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && GameName_Equal(text.substr(text.size() - end.size()), end);
}

bool Hidden(const fs::path& path)
{
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

std::string ReadDiskFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The tree's files below `folder` ending in `extension`, loose (their paths
// as on disk) and packed ("<pack>/<entry>"), with their bytes; a packed
// script ends at its first zero byte, as the engine runs it.
void EachFile(const std::string& folder, std::string_view extension,
              const std::function<void(const std::string& name, std::string_view bytes)>& visit)
{
    std::vector<fs::path> loose;
    std::error_code ec;
    if (const auto found = PathResolver::instance().find(folder))
        for (fs::recursive_directory_iterator it(*found, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && EndsWith(it->path().string(), extension))
                loose.push_back(fs::relative(it->path(), fs::current_path(), ec));
    std::sort(loose.begin(), loose.end());
    for (const fs::path& path : loose)
        visit(path.generic_string(), ReadDiskFile(path));

    const std::string prefix = GameName_Lower(folder) + "/";
    for (GPack* pack : GFileManager::Instance().Packs()) {
        if (pack->Prefix() != prefix.c_str())
            continue;
        for (const GPackEntry& entry : pack->Entries()) {
            if (!EndsWith(entry.name, extension))
                continue;
            GMemFile* file = pack->OpenEntry(entry.name.c_str());
            if (!file)
                continue;
            const char* data = reinterpret_cast<const char*>(file->GetData());
            const std::string_view bytes(data, data ? strnlen(data, file->Size()) : 0);
            visit(std::string(pack->FileName().c_str()) + "/" + entry.name.c_str(), bytes);
            file->Close();
            GMem_Delete(file);
        }
    }
}

// The line where the text first stands in the script; 0 when it does not.
int LineOf(std::string_view script, const std::string& text)
{
    const std::size_t at = script.find(text);
    if (at == std::string_view::npos)
        return 0;
    return static_cast<int>(std::count(script.begin(), script.begin() + static_cast<long>(at), '\n')) + 1;
}

std::string ReadTreeFile(const std::string& path)
{
    const auto content = GFileManager::Instance().ReadWhole(path.c_str());
    return content ? std::string(content->data(), content->size()) : std::string();
}

bool InTree(const std::string& path)
{
    GFileManager& files = GFileManager::Instance();
    GFile* file = files.Open(path.c_str(), "rb");
    files.Close(file);
    return file != nullptr;
}

// The paths a field names: "gfx" fields a graphic below data/graphic/,
// "snd" fields sounds below data/sound/ (names without ".wav", joined by
// ";"), as the editor's properties choose them, but for a character's
// sound scheme, which names a set of sounds; any other text that holds a
// folder and ends in a picture, film or sound extension, itself.
std::vector<std::string> NamedPaths(const std::string& field, const std::string& value)
{
    std::vector<std::string> paths;
    if (field.find("gfx") != std::string::npos) {
        paths.push_back(GFileManager::Resolve(GFileManager::kGraphic, value));
    } else if (field.find("snd") != std::string::npos && field != "sndScheme") {
        std::stringstream parts(value);
        for (std::string part; std::getline(parts, part, ';');)
            if (!part.empty())
                paths.push_back(GFileManager::Resolve(GFileManager::kSound, part));
    } else if (value.find_first_of("/\\") != std::string::npos) {
        for (const char* extension : kFileExtensions)
            if (EndsWith(value, extension))
                paths.push_back(value);
    }
    return paths;
}

// "Logic/x.lua:12: text" as its file, line and text; none for other lines.
std::optional<DataFinding> Located(const std::string& message)
{
    const std::size_t colon = message.find(':');
    if (colon == std::string::npos || colon == 0 || message.find_first_of(" \"[") < colon)
        return std::nullopt;
    std::size_t end = colon + 1;
    while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end])))
        ++end;
    if (end == colon + 1 || message.compare(end, 2, ": ") != 0)
        return std::nullopt;
    return DataFinding{message.substr(0, colon), std::stoi(message.substr(colon + 1, end - colon - 1)),
                       message.substr(end + 2)};
}

std::uintmax_t LogSize()
{
    std::error_code ec;
    const auto found = PathResolver::instance().find(GErrorReporter::kLogFile);
    const std::uintmax_t size = found ? fs::file_size(*found, ec) : 0;
    return ec ? 0 : size;
}

}  // namespace

std::string DataFinding::Describe() const
{
    return line > 0 ? file + ":" + std::to_string(line) + ": " + text : file + ": " + text;
}

std::vector<DataFinding> DataChecker::Run()
{
    findings_.clear();
    counts_ = {};
    logSeen_ = LogSize();
    // Every failure here is reported; none may close the run.
    const GBrakeScope exempt(GBrakeScope::Exempt);
    CheckNameCases();
    if (StartGame()) {
        CheckPacks();
        CheckScripts();
        CheckLevels();
        CheckTemplates();
    }
    GSys_Shutdown();
    TakeLog("the engine's stop");
    return findings_;
}

// A tree made on a case-insensitive file system holds only one of them;
// here the engine would find either.
void DataChecker::CheckNameCases()
{
    std::error_code ec;
    std::vector<fs::path> folders{"."};
    while (!folders.empty()) {
        const fs::path folder = folders.back();
        folders.pop_back();
        std::vector<fs::path> names;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (!Hidden(it->path()))
                names.push_back(it->path());
        std::sort(names.begin(), names.end());
        std::map<std::string, fs::path> seen;
        for (const fs::path& path : names) {
            const auto [first, added] = seen.emplace(GameName_Lower(path.filename().string()), path);
            if (!added)
                Add(path.lexically_normal().generic_string(), 0,
                    "differs only in case from " + first->second.lexically_normal().generic_string());
            // A linked folder is not entered: a link may lead back up the tree.
            if (!fs::is_symlink(path, ec) && fs::is_directory(path, ec))
                folders.push_back(path);
        }
    }
}

// The engine opened the packs it registers; one present but not registered
// did not open.
void DataChecker::CheckPacks()
{
    for (const std::string& name : GSys_PackFiles()) {
        if (!PathResolver::instance().find(name))
            continue;
        ++counts_.packs;
        if (!GFileManager::Instance().FindPackByFileName(name))
            Add(name, 0, "does not open as a data pack");
    }
    for (const char* name : kSpeechPacks) {
        const auto found = PathResolver::instance().find(name);
        if (!found)
            continue;
        ++counts_.packs;
        if (!GPack().OpenPack(found->c_str(), "speech/"))
            Add(name, 0, "does not open as a data pack");
    }
    TakeLog("the data packs");
}

// The program's start without its windows, its sound and its password.
bool DataChecker::StartGame()
{
    try {
        GSys_Start();
        LuaDoFile("Logic/Main/Init.lua");
        LuaDoString("Init:Initialize()");
        LuaDoFile("Logic/Hasla.lua");
        LuaDoString("GD_InitFullScreen(-1, 800, 600, 16)");
        GSys_StartModules();
        LuaDoString("Init:OnStart()");
        KRE_Register(GLua_State());
        GSoundKit::LoadAll();
        LuaDoFile("Logic/Main/Game.lua");
        LuaDoString("Game:Init() bFullScreen = 1 Game:InitGfx() Init:OnEnd()");
    } catch (const Exception& e) {
        TakeLog("the game's start");
        Add(fs::current_path().filename().string(), 0, e.text());
        return false;
    }
    TakeLog("the game's start");
    return true;
}

void DataChecker::CheckScripts()
{
    lua_State* L = GLua_State();
    EachFile("Logic", ".lua", [this, L](const std::string& name, std::string_view bytes) {
        ++counts_.scripts;
        const std::string chunk = "@" + name;
        if (GLua4_Load(L, bytes.data(), bytes.size(), chunk.c_str()) == 0)
            lua_pop(L, 1);
        TakeLog(name);
    });
}

// The levels the program's level list shows: the folders under data/levels/.
void DataChecker::CheckLevels()
{
    GFileManager& files = GFileManager::Instance();
    std::vector<std::string> levels;
    GFindHandle* find = files.FindFirst((std::string(kLevels) + "*.*").c_str());
    for (bool more = find != nullptr; more; more = files.FindNext(find)) {
        const std::string name = files.FindGetName(find);
        const bool level = std::none_of(std::begin(kNotLevels), std::end(kNotLevels),
                                        [&name](const char* other) { return GameName_Equal(name, other); });
        if (files.FindIsDirectory(find) && !name.empty() && name.front() != '.' && level)
            levels.push_back(name);
    }
    files.FindClose(find);
    std::sort(levels.begin(), levels.end());
    for (const std::string& name : levels)
        CheckLevel(name);
}

void DataChecker::CheckLevel(const std::string& name)
{
    ++counts_.levels;
    const std::string folder = kLevels + name + "/";
    LuaDoString("Game:LoadLevel(%s, 0)", LuaQuote(name).c_str());
    TakeLog(folder + name + ".cLevel");
    CheckWalkMap(name);
    CheckObjects(name);
}

void DataChecker::CheckWalkMap(const std::string& name)
{
    const std::string path = kLevels + name + "/" + name + ".map";
    const auto bytes = GFileManager::Instance().ReadWhole(path.c_str());
    if (!bytes) {
        Add(path, 0, "the level's walk map is missing");
        return;
    }
    std::int32_t width = 0, height = 0;
    if (bytes->size() >= 8) {
        std::memcpy(&width, bytes->data(), 4);
        std::memcpy(&height, bytes->data() + 4, 4);
    }
    const long long cells = static_cast<long long>(width) * height;
    if (width <= 0 || height <= 0 || static_cast<long long>(bytes->size()) != 8 + cells) {
        Add(path, 0, "is no walk map: " + std::to_string(bytes->size()) + " bytes do not hold a size and its cells");
        return;
    }
    // The map's cells are 8 pixels square; the level's size is in pixels.
    const int levelWidth = GLua_ToInt(LuaGetNumber("Lev._w")), levelHeight = GLua_ToInt(LuaGetNumber("Lev._h"));
    if (width != levelWidth / 8 || height != levelHeight / 8)
        Add(path, 0,
            "is " + std::to_string(width) + " x " + std::to_string(height) + " cells; the level (" +
                std::to_string(levelWidth) + " x " + std::to_string(levelHeight) + " pixels) needs " +
                std::to_string(levelWidth / 8) + " x " + std::to_string(levelHeight / 8));
}

// The level itself, then each object, in the file that sets it.
void DataChecker::CheckObjects(const std::string& name)
{
    const std::string folder = kLevels + name + "/";
    const std::string description = folder + name + ".cLevel";
    CheckNamedFiles("Lev", description, ReadTreeFile(description));
    const GLuaKeys elements = LuaSplitPath("GObjects.elements");
    const auto objects = LuaWalkTable(elements);
    if (!objects)
        return;
    for (const GLuaField& object : *objects) {
        if (std::strcmp(object.value.type, "table") != 0)
            continue;
        GLuaKeys keys = elements;
        keys.push_back(object.key);
        const auto objectName = LuaGetString((LuaJoinPath(keys) + "._name").c_str());
        const std::string file = objectName ? folder + *objectName + ".scr" : description;
        CheckNamedFiles(LuaJoinPath(keys), file, ReadTreeFile(file));
    }
}

// Each template sets the table tml when it runs, as the editor reads it.
void DataChecker::CheckTemplates()
{
    lua_State* L = GLua_State();
    EachFile("Logic", ".tml", [this, L](const std::string& name, std::string_view bytes) {
        ++counts_.templates;
        LuaClearGlobal("tml");
        const int top = lua_gettop(L);
        const std::string chunk = "@" + name;
        GLua4_DoBuffer(L, bytes.data(), bytes.size(), chunk.c_str());
        lua_settop(L, top);
        TakeLog(name);
        if (std::strcmp(LuaGetType("tml"), "table") != 0)
            Add(name, 0, "does not read back: it sets no table tml");
        else
            CheckNamedFiles("tml", name, bytes);
    });
    LuaClearGlobal("tml");
}

void DataChecker::CheckNamedFiles(const std::string& tablePath, const std::string& file, std::string_view script)
{
    const auto fields = LuaWalkTable(LuaSplitPath(tablePath));
    if (!fields)
        return;
    for (const GLuaField& field : *fields) {
        if (field.key.number || std::strcmp(field.value.type, "string") != 0 || field.value.text.empty())
            continue;
        const std::string key(field.key.text.c_str()), value(field.value.text.c_str());
        for (const std::string& path : NamedPaths(key, value))
            if (!InTree(path))
                Add(file, LineOf(script, value), key + " names " + path + ", which is not in the tree");
    }
}

void DataChecker::TakeLog(const std::string& file)
{
    const std::uintmax_t size = LogSize();
    if (size <= logSeen_) {
        logSeen_ = size;
        return;
    }
    std::ifstream log(PathResolver::instance().resolve(GErrorReporter::kLogFile), std::ios::binary);
    log.seekg(static_cast<std::streamoff>(logSeen_));
    logSeen_ = size;
    for (std::string line; std::getline(log, line);) {
        // A script error's traceback follows it on indented lines.
        if (line.empty() || line == "stack traceback:" || line.front() == '\t' || line.front() == ' ')
            continue;
        for (const char* prefix : {"LUA: ", "error: "})
            if (line.rfind(prefix, 0) == 0)
                line.erase(0, std::strlen(prefix));
        const DataFinding finding = Located(line).value_or(DataFinding{file, 0, line});
        Add(finding.file, finding.line, finding.text);
    }
}

// A script the game's start ran and the compile check both report: once.
void DataChecker::Add(const std::string& file, int line, const std::string& text)
{
    const bool known = std::any_of(findings_.begin(), findings_.end(), [&](const DataFinding& finding) {
        return finding.file == file && finding.line == line && finding.text == text;
    });
    if (!known)
        findings_.push_back({file, line, text});
}
