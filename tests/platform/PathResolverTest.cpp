#include "platform/GameName.h"
#include "platform/PathResolver.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class PathResolverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("kre_paths_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "Data" / "Levels" / "Town");
        std::ofstream(root_ / "Data" / "Levels" / "Town" / "Town.map") << "x";
        std::ofstream(root_ / "Logic.kre") << "x";
        PathResolver::instance().invalidate();
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string at(const std::string& relative) const { return (root_ / relative).string(); }

    fs::path root_;
};

TEST_F(PathResolverTest, FindsNamesWithoutRegardToCase)
{
    const struct {
        const char* asked;
        const char* found;  // relative to the root; null when nothing matches
    } cases[] = {
        {"Data/Levels/Town/Town.map", "Data/Levels/Town/Town.map"},
        {"data/levels/town/town.map", "Data/Levels/Town/Town.map"},
        {"DATA\\LEVELS\\TOWN\\TOWN.MAP", "Data/Levels/Town/Town.map"},
        {"data//levels/./town/town.map", "Data/Levels/Town/./Town.map"},
        {"logic.kre ", "Logic.kre"},
        {"logic.kre.", "Logic.kre"},
        {"data/levels/town", "Data/Levels/Town"},
        {"data/levels/village/town.map", nullptr},
        {"logic.kre/inner", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const auto found = PathResolver::instance().find(at(c.asked));
        if (!c.found) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_TRUE(fs::equivalent(*found, root_ / c.found));
        EXPECT_EQ(found->lexically_normal(), (root_ / c.found).lexically_normal());
    }
}

TEST_F(PathResolverTest, WritingKeepsExistingCaseAndGivenCaseForNewParts)
{
    EXPECT_EQ(PathResolver::instance().forWrite(at("data/levels/NewLevel/a.scr")),
              root_ / "Data/Levels/NewLevel/a.scr");
    EXPECT_EQ(PathResolver::instance().forWrite(at("DATA/levels/town/Town.MAP")),
              root_ / "Data/Levels/Town/Town.map");
}

TEST_F(PathResolverTest, SeesFilesCreatedAfterADirectoryWasListed)
{
    ASSERT_FALSE(PathResolver::instance().find(at("data/levels/town/new.scr")));
    std::ofstream(root_ / "Data/Levels/Town/New.scr") << "x";
    EXPECT_TRUE(PathResolver::instance().find(at("data/levels/town/new.scr")));
}

TEST_F(PathResolverTest, RedirectedFolderIsReadAndWrittenElsewhere)
{
    fs::create_directories(root_ / "Saved" / "Town");
    std::ofstream(root_ / "Saved" / "Town" / "Town.map") << "y";
    fs::create_directories(root_ / "Data" / "Levels" / "TownHall");
    PathResolver& resolver = PathResolver::instance();
    resolver.redirect(at("data/levels/TOWN"), root_ / "Saved" / "Town");
    const struct {
        const char* asked;
        const char* found;  // relative to the root; null when nothing matches
    } cases[] = {
        {"Data/Levels/Town/town.MAP", "Saved/Town/Town.map"},
        {"DATA\\LEVELS\\TOWN", "Saved/Town"},
        {"Data/Levels/TownHall", "Data/Levels/TownHall"},
        {"Data/Levels", "Data/Levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(resolver.find(at(c.asked)), fs::path(at(c.found)));
    }
    EXPECT_EQ(resolver.forWrite(at("data/levels/town/Hut.scr")), fs::path(at("Saved/Town/Hut.scr")));
    resolver.redirect("", {});
    EXPECT_EQ(resolver.find(at("data/levels/town/town.map")), fs::path(at("Data/Levels/Town/Town.map")));
}

TEST(PathResolverNormalize, TurnsBackslashesAndTrimsNames)
{
    EXPECT_EQ(PathResolver::normalize("Logic\\Templates\\"), "Logic/Templates");
    EXPECT_EQ(PathResolver::normalize("Logic/Other/Cutscenes/Intro.lua "), "Logic/Other/Cutscenes/Intro.lua");
    EXPECT_EQ(PathResolver::normalize("/abs/../x"), "/abs/../x");
    EXPECT_EQ(PathResolver::normalize(""), "");
}

// Names a data tree cannot hold: the resolver would not find them again,
// or Windows, where trees are made, could not store them.
TEST_F(PathResolverTest, NamesTheTreeCannotHoldAreRefusedWithTheReason)
{
    const struct {
        std::string name;
        const char* problem;  // the start of the reason; none: the name can be
    } cases[] = {
        {"Village", nullptr},
        {"Wie\xB6 2", nullptr},  // Windows-1250 letters and blanks inside
        {std::string(255, 'L'), nullptr},
        {std::string(256, 'L'), "it would be 256 bytes long, longer than the 255 bytes"},
        {"", "it is empty"},
        {".", "\".\" names a folder"},
        {"..", "\"..\" names a folder"},
        {"a/b", "it holds a folder separator"},
        {"a\\b", "it holds a folder separator"},
        {"tab\there", "it holds a control character"},
        {"del\x7F", "it holds a control character"},
        {"what?", "it holds \"?\""},
        {"a:b", "it holds \":\""},
        {"Village.", "it ends in a dot or a blank"},
        {"Village ", "it ends in a dot or a blank"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problem = PathResolver::nameProblem(c.name, 255);
        ASSERT_EQ(problem.has_value(), c.problem != nullptr) << problem.value_or("");
        if (problem) {
            EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << *problem;
        }
    }
    // The file system's own limit, also for a folder still to be made.
    EXPECT_EQ(PathResolver::instance().longestName((root_ / "Data" / "New" / "Deeper").string()), 255u);
}

}  // namespace

// The one rule for the data tree's names: ASCII letters lowered, every other
// byte (Windows-1250 letters among them) kept, "\" the same as "/".
TEST(GameNameTest, OneRuleForNames)
{
    const struct {
        const char* name;
        const char* lower;
        const char* path;
        const char* slashed;  // the case kept
    } cases[] = {
        {"Data\\Levels\\Village\\Hero.SCR", "data\\levels\\village\\hero.scr", "data/levels/village/hero.scr",
         "Data/Levels/Village/Hero.SCR"},
        {"Logic/Main/Game.lua", "logic/main/game.lua", "logic/main/game.lua", "Logic/Main/Game.lua"},
        {"\xA5\xA3\xAF\xB9\xB3\xBF/Z\xA3OTY", "\xA5\xA3\xAF\xB9\xB3\xBF/z\xA3oty", "\xA5\xA3\xAF\xB9\xB3\xBF/z\xA3oty",
         "\xA5\xA3\xAF\xB9\xB3\xBF/Z\xA3OTY"},
        {"Dane\\\x8Cwiat\\\xC6MA.Bmp", "dane\\\x8Cwiat\\\xC6ma.bmp", "dane/\x8Cwiat/\xC6ma.bmp",
         "Dane/\x8Cwiat/\xC6MA.Bmp"},
        {"\\\\Host\\", "\\\\host\\", "//host/", "//Host/"},
        {"@[`{Az", "@[`{az", "@[`{az", "@[`{Az"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GameName_Lower(c.name), c.lower) << c.name;
        EXPECT_EQ(GameName_Path(c.name), c.path) << c.name;
        EXPECT_EQ(GameName_Slashed(c.name), c.slashed) << c.name;
        EXPECT_TRUE(GameName_Equal(c.name, c.lower)) << c.name;
    }
    EXPECT_FALSE(GameName_Equal("\xA5", "\xB9"));  // Ą and ą are different bytes, as the packs store them
    EXPECT_FALSE(GameName_Equal("a", "ab"));
}
