// The text editor the designer's Script, Class and Edit reach: the file on
// disk in whatever editor is found, the built-in one last, or a message
// that names what was tried.
#include <QString>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "TestApplication.h"
#include "Editor/RecordingDesktop.h"
#include "editor/widgets/CMessage.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        fs::remove_all(root_);
        fs::create_directories(root_ / "Logic/Main");
        fs::create_directories(root_ / "bin");
        std::ofstream(root_ / "Logic/Main/Game.lua") << "Game = {}\n";
        // An editor that leaves its arguments in "opened".
        std::ofstream(root_ / "bin/recorder") << "#!/bin/sh\nprintf '%s' \"$@\" > " << (root_ / "opened.part").string()
                                              << "\n/bin/mv " << (root_ / "opened.part").string() << " "
                                              << (root_ / "opened").string() << "\n";
        fs::permissions(root_ / "bin/recorder", fs::perms::owner_all);
        fs::current_path(root_);
        PathResolver::instance().invalidate();
        CMessage_SetSink([this](const QString& text) {
            said_.push_back(text.toStdString());
            return false;
        });
        CTools_SetPreferBuiltInEditor(false);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : environment_) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
        CMessage_SetSink(nullptr);
        fs::current_path(start_);
        fs::remove_all(root_);
    }
    std::string Opened() const
    {
        for (int i = 0; i < 50 && !fs::exists(root_ / "opened"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream in(root_ / "opened");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // What the cases change, as it was.
    static std::optional<std::string> Saved(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    const std::pair<const char*, std::optional<std::string>> environment_[3] = {
        {"PATH", Saved("PATH")}, {"VISUAL", Saved("VISUAL")}, {"EDITOR", Saved("EDITOR")}};
    fs::path start_ = fs::current_path();
    fs::path root_ = fs::temp_directory_path() / ("kre_tools_" + std::to_string(::getpid()));
    std::vector<std::string> said_;
};

TEST_F(ToolsTest, TheFileOnDiskReachesTheFoundEditorOrTheBuiltInOne)
{
    const std::string game = (root_ / "Logic/Main/Game.lua").string();
    const std::string emptyPath = (root_ / "nothing").string();
    const struct {
        const char* name;
        const char* visual;  // null: unset
        bool builtIn;        // the built-in editor is there
        bool preferBuiltIn;
        std::string opened;         // what the external editor got
        std::vector<QString> inBuiltIn;
        const char* said;           // a part of the one message; null: none
    } cases[] = {
        {"$VISUAL", "recorder", true, false, game, {}, nullptr},
        {"the built-in editor chosen first", "recorder", true, true, "", {QString::fromStdString(game)}, nullptr},
        {"no editor found: the built-in one", nullptr, true, false, "", {QString::fromStdString(game)}, nullptr},
        {"nothing at all", nullptr, false, false, "", {}, "Tried:\n  tools/scite.exe: not in the data tree\n  $VISUAL: not set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        said_.clear();
        fs::remove(root_ / "opened");
        const std::string path = (root_ / "bin").string();
        ::setenv("PATH", c.visual ? path.c_str() : emptyPath.c_str(), 1);
        if (c.visual)
            ::setenv("VISUAL", c.visual, 1);
        else
            ::unsetenv("VISUAL");
        ::unsetenv("EDITOR");
        std::optional<RecordingScriptDesk> builtIn;
        if (c.builtIn)
            builtIn.emplace();
        CTools_SetPreferBuiltInEditor(c.preferBuiltIn);
        CTools_EditFile("logic/main\\game.lua");
        EXPECT_EQ(c.opened.empty() ? std::string() : Opened(), c.opened);
        EXPECT_EQ(builtIn ? builtIn->opened : std::vector<QString>(), c.inBuiltIn);
        // Saves made in an outside editor reach the game.
        EXPECT_EQ(builtIn ? builtIn->watched : std::vector<QString>(),
                  c.opened.empty() ? std::vector<QString>() : std::vector<QString>{QString::fromStdString(game)});
        ASSERT_EQ(said_.size(), c.said ? 1u : 0u);
        if (c.said) {
            EXPECT_NE(said_[0].find(c.said), std::string::npos) << said_[0];
        }
    }
    CTools_SetPreferBuiltInEditor(false);
}

}  // namespace
