#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <unistd.h>

#include "GSys/Core/GError.h"
#include "GSys/Core/GException.h"
#include "GSys/Core/GHashTable.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Files/GMemFile.h"
#include "GSys/Files/GPack.h"
#include "GSys/Files/GScriptFiles.h"
#include "GSys/Files/GZipPack.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

// Each test works in a fresh folder and leaves the file manager empty.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = fs::current_path();
        folder_ = fs::temp_directory_path() / ("kre_files_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::current_path(folder_);
        PathResolver::instance().invalidate();
    }
    void TearDown() override
    {
        GFileManager::Instance().Reset();
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

    static void Write(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path().empty() ? "." : path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        PathResolver::instance().invalidate();
    }
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::string ReadAll(GFile* file)
    {
        std::string data(static_cast<std::size_t>(file->GetSize()), '\0');
        data.resize(file->Read(data.data(), data.size()));
        return data;
    }
    static std::string Log() { return Read("gsys.log"); }

    fs::path previous_;
    fs::path folder_;
};

TEST(GHashTable, KeysAreExactAndFirstInsertWins)
{
    GHashTable table(7);
    EXPECT_TRUE(table.Insert("Door", 1));
    EXPECT_TRUE(table.Insert("door", 2));  // case makes a different key
    EXPECT_FALSE(table.Insert("Door", 3));
    EXPECT_EQ(table.Find("Door"), 1u);
    EXPECT_EQ(table.Find("door"), 2u);
    EXPECT_TRUE(table.Remove("Door"));
    EXPECT_FALSE(table.Remove("Door"));
    EXPECT_EQ(table.Find("Door"), 0u);
    EXPECT_EQ(table.Find("door"), 2u);

    // Bytes of 128 and above hash through negative remainders.
    const std::string high = "\xe9\xff\x80\x81";
    EXPECT_LT(GHashTable::Bucket(high, 7), 7u);
    EXPECT_EQ(GHashTable::Bucket("", 7), 0u);
    // 'a' 97 % 10 = 7 and 'b' 98 % 10 = 8: 15 % 10.
    EXPECT_EQ(GHashTable::Bucket("ab", 10), 5u);
    // -23 % 10 = -3 as C gives it: 97 % 10 + (-3) = 4.
    EXPECT_EQ(GHashTable::Bucket("a\xe9", 10), 4u);
    // Counts above 128 leave every byte its own remainder: 97 - 23, and
    // 97 + 98 + 99 = 294 wrapping at 200.
    EXPECT_EQ(GHashTable::Bucket("a\xe9", 1000), 74u);
    EXPECT_EQ(GHashTable::Bucket("abc", 200), 94u);
    // Bytes that sum below zero wrap through 2^32 before the remainder.
    EXPECT_EQ(GHashTable::Bucket("\x80\x80", 129), static_cast<std::uint32_t>(-256) % 129);
    EXPECT_TRUE(table.Insert(high, 9));
    EXPECT_EQ(table.Find(high), 9u);
}

// Paths of one folder that differ in a few digits: their byte sums fall into
// a few dozen chains, the spread hash gives each path its own chain or nearly.
TEST(GHashTable, SpreadHashKeepsSimilarPathsApart)
{
    constexpr int kBuckets = 20000;
    GHashTable table(kBuckets, &GHashTable::Spread);
    std::map<std::uint32_t, int> sums, spread;
    for (int i = 0; i < 5000; ++i) {
        const std::string path = "data/graphic/chars/" + std::to_string(i % 7) + "/villager" + std::to_string(i) + ".spr";
        ASSERT_TRUE(table.Insert(path, static_cast<GHashTable::Value>(i + 1)));
        ++sums[GHashTable::Bucket(path, kBuckets)];
        ++spread[GHashTable::Spread(path, kBuckets)];
    }
    const auto longest = [](const std::map<std::uint32_t, int>& chains) {
        int most = 0;
        for (const auto& [bucket, count] : chains)
            most = std::max(most, count);
        return most;
    };
    EXPECT_GT(longest(sums), 50);
    EXPECT_LE(longest(spread), 6);
    EXPECT_EQ(table.Find("data/graphic/chars/3/villager1235.spr"), 1236u);
    EXPECT_EQ(table.Find("data/graphic/chars/4/villager1235.spr"), 0u);
    EXPECT_TRUE(table.Remove("data/graphic/chars/3/villager1235.spr"));
    EXPECT_EQ(table.Find("data/graphic/chars/3/villager1235.spr"), 0u);
    EXPECT_EQ(table.Find("data/graphic/chars/4/villager1236.spr"), 1237u);
    EXPECT_LT(GHashTable::Spread("", 7), 7u);
}

TEST(GMemFile, ReadsSeeksAndEndsLikeAFile)
{
    auto* data = static_cast<std::uint8_t*>(G_ALLOC(10));
    std::memcpy(data, "0123456789", 10);
    GMemFile file;
    ASSERT_TRUE(file.Attach(data, 10, true));
    char buffer[8];
    EXPECT_EQ(file.Seek(8, 0), 0);
    EXPECT_EQ(file.Read(buffer, 5), 2u);
    EXPECT_EQ(file.Tell(), 10);
    EXPECT_EQ(file.GetChar(), -1);
    EXPECT_EQ(file.Seek(-1, 2), 0);
    EXPECT_EQ(file.GetChar(), '9');
    EXPECT_EQ(file.Seek(5, 0), 0);
    EXPECT_EQ(file.Seek(-20, 1), 0);  // outside the content: reads give nothing
    EXPECT_EQ(file.Read(buffer, 1), 0u);
    EXPECT_EQ(file.GetChar(), -1);
    EXPECT_EQ(file.Seek(3, 9), 0);  // an unknown origin changes nothing
    EXPECT_EQ(file.Tell(), -15);

    const std::uint8_t kept[3] = {1, 2, 3};
    ASSERT_TRUE(file.Attach(kept, 3, false));  // frees the owned buffer
    file.Close();
    EXPECT_EQ(kept[0], 1);
    EXPECT_EQ(file.Read(buffer, 1), 0u);
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_FALSE(file.Attach(nullptr, 3, false));
}

TEST(GMemFile, ReadsLinesWithEveryLineEnd)
{
    const struct {
        const char* text;
        std::size_t capacity;
        std::vector<std::pair<int, std::string>> lines;  // length answered and line
    } cases[] = {
        {"a\nb\r\nc\rd", 100, {{2, "a\n"}, {2, "b\n"}, {2, "c\n"}, {1, "d"}, {0, ""}}},
        {"\r\r\n", 100, {{1, "\n"}, {1, "\n"}, {0, ""}}},
        {"abcd", 4, {{0, "abcd"}}},   // capacity reached without a line end
        {"abc\n", 4, {{4, "abc\n"}}},
        {"abcde\n", 4, {{0, "abcd"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GMemFile file;
        file.Attach(reinterpret_cast<const std::uint8_t*>(c.text), std::strlen(c.text), false);
        for (const auto& [length, text] : c.lines) {
            std::string line;
            EXPECT_EQ(file.ReadLine(line, c.capacity), length);
            EXPECT_EQ(line, text);
        }
    }
}

class PlainPackTest : public FolderTest {};

TEST_F(PlainPackTest, OneEmptyFileMakesTheSmallestPack)
{
    Write("src/empty.txt", "");
    ASSERT_EQ(BuildPlainPack("one.kre", "src"), 1u);
    const std::string pack = Read("one.kre");
    // D = 4, N = 1, then the record: length, name, offset 4, size 0.
    const std::string expected = std::string("\x04\0\0\0\x01\0\0\0\x09\0\0\0", 12) + "empty.txt" +
                                 std::string("\x04\0\0\0\0\0\0\0", 8);
    EXPECT_EQ(pack, expected);

    GPack reader;
    ASSERT_TRUE(reader.OpenPack("one.kre", "data/sound/"));
    GMemFile* entry = reader.OpenEntry("EMPTY.TXT");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetSize(), 0);
    GMem_Delete(entry);
}

TEST_F(PlainPackTest, ServesATreeByteExactInSortedOrder)
{
    Write("src/b.wav", std::string("\0\1\2binary", 9));
    Write("src/A/Door.WAV", "door");
    Write("src/a2/x.txt", "x");
    Write("src/.hidden", "skipped");
    ASSERT_EQ(BuildPlainPack("sound.kre", "src"), 3u);

    GPack pack;
    ASSERT_TRUE(pack.OpenPack("sound.kre", "data/sound/"));
    ASSERT_EQ(pack.Entries().size(), 3u);
    EXPECT_EQ(pack.Entries()[0].name, "a/door.wav");
    EXPECT_EQ(pack.Entries()[1].name, "a2/x.txt");
    EXPECT_EQ(pack.Entries()[2].name, "b.wav");
    for (const auto& [name, content] : {std::pair<std::string, std::string>{"a/door.wav", "door"},
                                        {"B.wav", std::string("\0\1\2binary", 9)}}) {
        GMemFile* entry = pack.OpenEntry(name.c_str());
        ASSERT_TRUE(entry) << name;
        EXPECT_EQ(ReadAll(entry), content);
        GMem_Delete(entry);
    }
    EXPECT_EQ(pack.OpenEntry("missing.wav"), nullptr);

    // The same tree always gives the same pack.
    ASSERT_EQ(BuildPlainPack("again.kre", "src"), 3u);
    EXPECT_EQ(Read("again.kre"), Read("sound.kre"));
}

TEST_F(PlainPackTest, APackWrittenIntoTheFolderItPacksLeavesItselfOut)
{
    Write("src/a.txt", "a");
    ASSERT_EQ(BuildPlainPack("src/self.kre", "src"), 1u);
    GPack pack;
    ASSERT_TRUE(pack.OpenPack("src/self.kre", "data/"));
    ASSERT_EQ(pack.Entries().size(), 1u);
    EXPECT_EQ(pack.Entries()[0].name, "a.txt");
}

TEST_F(PlainPackTest, MalformedPacksAreRefusedWithAMessage)
{
    Write("src/a.txt", "hello");
    Write("src/b.txt", "world");
    ASSERT_EQ(BuildPlainPack("good.kre", "src"), 2u);
    const std::string good = Read("good.kre");
    const auto patched = [&](std::size_t at, const std::string& bytes) {
        std::string copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    const std::uint32_t directory = 14;  // 4 + "hello" + "world"
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"directory offset past the end", patched(0, std::string("\xff\xff\0\0", 4))},
        {"directory offset at the very end", patched(0, std::string(1, static_cast<char>(good.size())) + std::string(3, '\0'))},
        {"count larger than the file", patched(directory, std::string("\xff\xff\xff\x0f", 4))},
        {"name length larger than the file", patched(directory + 4, std::string("\xff\xff\0\0", 4))},
        {"name over 256 bytes", patched(directory + 4, std::string("\x01\x01\0\0", 4))},
        {"entry data past the end", patched(directory + 8 + 5, std::string("\xf0\xff\0\0", 4))},
        {"entry size past the end", patched(directory + 8 + 5 + 4, std::string("\xf0\xff\0\0", 4))},
        {"truncated directory", good.substr(0, good.size() - 3)},
        {"truncated header", good.substr(0, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("bad.kre", c.bytes);
        fs::remove("gsys.log");
        GPack pack;
        EXPECT_FALSE(pack.OpenPack("bad.kre", "data/sound/"));
        EXPECT_EQ(pack.OpenEntry("a.txt"), nullptr);
        EXPECT_NE(Log().find("bad.kre"), std::string::npos);
    }
}

// A folder of scripts run at once: an empty name is the data tree's own
// folder, never the file system's root (which would run every file of the
// machine as a script).
TEST_F(FolderTest, DirectoryScriptsStayInTheDataTree)
{
    Write("top.lua", "x = 1");
    Write("ai/guard.lua", "y = 1");
    const struct {
        const char* directory;
        std::vector<std::string> scripts;  // their names relative to the tree
    } cases[] = {
        {"", {"ai/guard.lua", "top.lua"}},
        {"ai", {"ai/guard.lua"}},
        {"ai/", {"ai/guard.lua"}},
        {"none", {}},
    };
    for (const auto& c : cases) {
        bool packed = true;
        std::vector<std::string> found;
        for (const std::string& name : GScriptFiles::DirectoryScripts(c.directory, packed))
            found.push_back(fs::relative(name, folder_).generic_string());
        EXPECT_FALSE(packed);
        EXPECT_EQ(found, c.scripts) << "\"" << c.directory << "\"";
    }
}

TEST(GFileManagerNames, ResolveAndChangeExtension)
{
    const struct {
        int kind;
        const char* name;
        const char* suffix;
        const char* path;
    } cases[] = {
        {0, "logic/a.lua", "", "logic/a.lua"},
        {1, "hero.spr", "", "data/graphic/hero.spr"},
        {2, "door", "", "data/Sound/door.wav"},
        {1, "/logic/a.lua", ".x", "logic/a.lua"},
        {1, "c:\\game\\a.spr", "", "c:\\game\\a.spr"},
        {1, "net\\\\a.spr", "", "net\\\\a.spr"},
        {1, "hero", ".inf", "data/graphic/hero.inf"},
        {99, "as/is", "", "as/is"},
        {-1, "as/is", "", "as/is"},
        {7, "intro", "", "data/avi/intro.avi"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GFileManager::Resolve(c.kind, c.name, c.suffix), c.path) << c.kind << " " << c.name;
    EXPECT_EQ(GFileManager::ChangeExtension("a.bmp", "spr"), "a.spr");
    EXPECT_EQ(GFileManager::ChangeExtension("a", "spr"), "a.spr");
}

// Directory searches match names as the tree's one rule compares them: ASCII
// letters without regard to case, every other byte as it is.
TEST(FileManagerNames, WildcardsMatchWithoutRegardToCase)
{
    const struct {
        const char* mask;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "anything", true},
        {"*.BMP", "hero.bmp", true},
        {"h?ro*", "HERO_walk.sp8", true},
        {"*.sp8", "hero.sp8.bak", false},
        {"\xA5*", "\xA5le.txt", true},
        {"\xA5*", "\xB9le.txt", false},  // Ą and ą stay different bytes
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},
        {"", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GFileManager::MatchMask(c.mask, c.name), c.matches) << c.mask << " " << c.name;
}

class FileManagerTest : public FolderTest {
protected:
    // Builds a plain pack from `files` (name, content) and registers it.
    GPack* Pack(const std::string& file, const std::string& prefix,
                const std::vector<std::pair<std::string, std::string>>& files)
    {
        fs::remove_all("packsrc");
        for (const auto& [name, content] : files)
            Write(fs::path("packsrc") / name, content);
        EXPECT_EQ(BuildPlainPack(file.c_str(), "packsrc"), files.size());
        fs::remove_all("packsrc");
        PathResolver::instance().invalidate();
        return GFileManager::Instance().RegisterPack(G_NEW(GPack), file.c_str(), prefix.c_str(), true);
    }
    std::string OpenAndRead(const char* name, int kind = 0)
    {
        GFileManager& files = GFileManager::Instance();
        GFile* file = files.Open(name, "rb", kind);
        if (!file)
            return "<none>";
        std::string data = ReadAll(file);
        files.Close(file);
        return data;
    }
};

TEST_F(FileManagerTest, DiskWinsAndTheFirstMatchingPackServes)
{
    ASSERT_TRUE(Pack("animdata.kre", "data/graphic/animdata/", {{"hero.sp8", "anim pack"}}));
    ASSERT_TRUE(Pack("graphic.kre", "data/graphic/",
                     {{"x.spr", "packed x"}, {"animdata/hero.sp8", "graphic pack"}, {"animdata/only.sp8", "g"}}));
    ASSERT_TRUE(Pack("sound.kre", "data/sound/", {{"door.wav", "door"}}));
    Write("Data/Graphic/X.spr", "loose x");

    EXPECT_EQ(OpenAndRead("data/graphic/x.spr"), "loose x");
    EXPECT_EQ(OpenAndRead("x.spr", 1), "loose x");
    EXPECT_EQ(OpenAndRead("data/graphic/animdata/hero.sp8"), "anim pack");
    // Missing from its pack: no later pack is asked.
    EXPECT_EQ(OpenAndRead("data/graphic/animdata/only.sp8"), "<none>");
    EXPECT_EQ(OpenAndRead("door", 2), "door");  // data/Sound/door.wav, looked up in lower case
    EXPECT_EQ(OpenAndRead("DATA\\SOUND\\DOOR.WAV"), "door");
    EXPECT_EQ(OpenAndRead("data/music/none.ogg"), "<none>");
}

TEST_F(FileManagerTest, RequiredPacksNeedThePackOrTheDirectory)
{
    GFileManager& files = GFileManager::Instance();
    try {
        files.RegisterPack(G_NEW(GPack), "music.kre", "data/music/", true);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.text(), "Pack or directory not found: music.kre (data/music)");
    }
    EXPECT_EQ(files.RegisterPack(G_NEW(GPack), "music.kre", "data/music/", false), nullptr);
    fs::create_directories("Data/Music");
    PathResolver::instance().invalidate();
    EXPECT_EQ(files.RegisterPack(G_NEW(GPack), "music.kre", "data/music/", true), nullptr);
    EXPECT_TRUE(files.Packs().empty());
}

TEST_F(FileManagerTest, OpenFilesAreTrackedUntilClosed)
{
    Write("a.txt", "abc");
    GFileManager& files = GFileManager::Instance();
    GFile* mapped = files.Open("A.TXT", "rm");
    ASSERT_TRUE(mapped);
    EXPECT_TRUE(mapped->IsMemory());
    EXPECT_EQ(ReadAll(mapped), "abc");
    EXPECT_TRUE(files.IsOpen(mapped));
    files.Close(mapped);
    EXPECT_FALSE(files.IsOpen(mapped));
    GFile stranger;
    files.Close(&stranger);  // not handed out: ignored
    files.Close(nullptr);

    EXPECT_TRUE(files.ExtractFile("a.txt", "copy.txt"));
    EXPECT_EQ(Read("copy.txt"), "abc");
    EXPECT_FALSE(files.ExtractFile("missing.txt", "copy2.txt"));
}

TEST_F(FileManagerTest, ListsDiskDirectoriesWithWildcards)
{
    Write("Logic/AI/Walk.lua", "");
    Write("Logic/AI/talk.LUA", "");
    Write("Logic/AI/notes.txt", "");
    fs::create_directories("Logic/AI/Sub");
    GFileManager& files = GFileManager::Instance();
    const auto list = [&](const char* pattern) {
        std::vector<std::string> names;
        GFindHandle* find = files.FindFirst(pattern);
        for (bool more = find != nullptr; more; more = files.FindNext(find))
            names.push_back(files.FindGetName(find) + (files.FindIsDirectory(find) ? "/" : ""));
        files.FindClose(find);
        return names;
    };
    EXPECT_EQ(list("logic/ai/*.lua"), (std::vector<std::string>{"talk.LUA", "Walk.lua"}));
    EXPECT_EQ(list("logic\\ai\\*.*"),
              (std::vector<std::string>{"./", "../", "notes.txt", "Sub/", "talk.LUA", "Walk.lua"}));
    EXPECT_TRUE(list("logic/ai/*.png").empty());
    EXPECT_TRUE(list("nowhere/*.*").empty());
}

}  // namespace
