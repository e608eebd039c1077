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

TEST(PathResolverNormalize, TurnsBackslashesAndTrimsNames)
{
    EXPECT_EQ(PathResolver::normalize("Logic\\Templates\\"), "Logic/Templates");
    EXPECT_EQ(PathResolver::normalize("Logic/Other/Cutscenes/Intro.lua "), "Logic/Other/Cutscenes/Intro.lua");
    EXPECT_EQ(PathResolver::normalize("/abs/../x"), "/abs/../x");
    EXPECT_EQ(PathResolver::normalize(""), "");
}

}  // namespace
