// The file a text editor gets for the game's script paths: the one on disk
// whatever the case the game wrote, or a copy of a packed one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "GSys/Files/GFileManager.h"
#include "GSys/Files/GPack.h"
#include "editor/model/ScriptFile.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

class ScriptFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::remove_all(root_);
        for (const char* file : {"Logic/Main/Game.lua", "Logic/Classes/Villager.lua", "Logic/Other/Sub/Deep.lua",
                                 "data/levels/Village/hero.scr"})
            Write(root_ / file, file);
        fs::current_path(root_);
        PathResolver::instance().invalidate();
    }
    void TearDown() override
    {
        GFileManager::Instance().Reset();
        fs::current_path(start_);
        fs::remove_all(root_);
        PathResolver::instance().invalidate();
    }
    static void Write(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path start_ = fs::current_path();
    // One per process: ctest runs the cases side by side.
    fs::path root_ = fs::absolute("script-tree-" + std::to_string(::getpid()));
};

TEST_F(ScriptFileTest, TheGamesPathsNameTheFilesOnDisk)
{
    const struct {
        const char* gamePath;  // as the editor's commands write it
        ScriptFile::Kind kind;
        const char* onDisk;
    } cases[] = {
        {"logic/Main/Game.lua", ScriptFile::Kind::Disk, "Logic/Main/Game.lua"},                 // Logic Scripts, Edit
        {"logic/Other/Sub\\deep.lua", ScriptFile::Kind::Disk, "Logic/Other/Sub/Deep.lua"},      // a nested script
        {"Logic/Classes/Villager.lua", ScriptFile::Kind::Disk, "Logic/Classes/Villager.lua"},   // Class
        {"Data/Levels/Village/hero.scr", ScriptFile::Kind::Disk, "data/levels/Village/hero.scr"},  // Script
        {"Data/Levels/Village/monk.scr", ScriptFile::Kind::New, "data/levels/Village/monk.scr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gamePath);
        const ScriptFile file = ScriptFile_Locate(c.gamePath);
        EXPECT_EQ(file.kind, c.kind);
        EXPECT_EQ(file.path, root_ / c.onDisk);
    }
}

TEST_F(ScriptFileTest, AScriptOnlyAPackHoldsIsCopiedOut)
{
    Write(root_ / "packsrc/Other/Packed.lua", "x = 1 -- packed");
    ASSERT_TRUE(BuildPlainPack("logic.pck", "packsrc"));
    fs::remove_all(root_ / "packsrc");
    fs::remove_all(root_ / "Logic/Other");
    PathResolver::instance().invalidate();
    ASSERT_TRUE(GFileManager::Instance().RegisterPack(G_NEW(GPack), "logic.pck", "logic/", true));

    const ScriptFile file = ScriptFile_Locate("logic\\Other\\Packed.lua");
    EXPECT_EQ(file.kind, ScriptFile::Kind::Extracted);
    EXPECT_EQ(Read(file.path), "x = 1 -- packed");
    EXPECT_FALSE(file.path.string().starts_with(root_.string())) << "the copy stays out of the game's tree";
    // A loose file wins over the pack, as it does for the game.
    EXPECT_EQ(ScriptFile_Locate("logic/Main/Game.lua").kind, ScriptFile::Kind::Disk);
}

}  // namespace
