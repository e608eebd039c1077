// Files rewritten through a temporary beside them: the target is either the
// old file or the whole new one, and no temporary is ever left behind.
#include "platform/FileReplace.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

class FileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("kre_replace_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    static std::string Read(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    // Every name in the folder, hidden ones included.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root_;
};

TEST_F(FileReplaceTest, TemporaryIsHiddenBesideTheTarget)
{
    EXPECT_EQ(FileReplace_Temporary(root_ / "Levels" / "Town.map"), root_ / "Levels" / ".Town.map.part");
    EXPECT_EQ(FileReplace_Temporary("console.txt"), ".console.txt.part");
}

TEST_F(FileReplaceTest, WritesANewFileAndReplacesAnOldOneWhole)
{
    const fs::path target = root_ / "Town.map";
    std::string reason;
    ASSERT_TRUE(FileReplace_Write(target, std::string("first\0bytes", 11), &reason));
    EXPECT_EQ(Read(target), std::string("first\0bytes", 11));
    ASSERT_TRUE(FileReplace_Write(target, "", &reason));
    EXPECT_EQ(Read(target), "");
    const std::uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(FileReplace_Write(target, bytes));
    EXPECT_EQ(Read(target), "\x01\x02\x03");
    EXPECT_EQ(reason, "");
    EXPECT_EQ(Names(), std::vector<std::string>{"Town.map"});
}

TEST_F(FileReplaceTest, WrittenFileIsFoundAtOnceThroughTheResolver)
{
    // The resolver's listing of the folder is cached before the file exists.
    EXPECT_FALSE(PathResolver::instance().find((root_ / "new.txt").string()));
    ASSERT_TRUE(FileReplace_Write(root_ / "NEW.txt", "x"));
    EXPECT_TRUE(PathResolver::instance().find((root_ / "new.txt").string()));
}

TEST_F(FileReplaceTest, FailureKeepsTheTargetAndSaysWhy)
{
    fs::create_directories(root_ / "taken" / "inside");
    std::ofstream(root_ / "keep.txt") << "old";
    const struct {
        const char* what;
        fs::path target, temporary;  // an empty temporary: the usual one
        fs::path named;              // the path the reason starts with
    } cases[] = {
        {"a folder with files where the file should go", root_ / "taken", {}, root_ / "taken"},
        {"the target's folder is missing", root_ / "missing" / "a.txt", {}, root_ / "missing" / ".a.txt.part"},
        {"the chosen temporary cannot be made", root_ / "keep.txt", root_ / "missing" / "keep.tmp",
         root_ / "missing" / "keep.tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason;
        const bool written = c.temporary.empty() ? FileReplace_Write(c.target, "new", &reason)
                                                 : FileReplace_WriteVia(c.target, c.temporary, "new", &reason);
        EXPECT_FALSE(written);
        EXPECT_EQ(reason.rfind(c.named.string() + ": ", 0), 0u) << reason;
        EXPECT_GT(reason.size(), c.named.string().size() + 2) << "the system's reason follows";
        EXPECT_EQ(Names(), (std::vector<std::string>{"keep.txt", "taken"}));
        EXPECT_TRUE(fs::exists(root_ / "taken" / "inside"));
        EXPECT_EQ(Read(root_ / "keep.txt"), "old");
    }
}

TEST_F(FileReplaceTest, FinishRenamesACompleteTemporaryAndDropsAnIncompleteOne)
{
    const fs::path target = root_ / "pack.kre";
    const fs::path temporary = FileReplace_Temporary(target);
    std::ofstream(target) << "old";
    std::ofstream(temporary) << "unfinished";
    EXPECT_FALSE(FileReplace_Finish(temporary, target, false));
    EXPECT_EQ(Names(), std::vector<std::string>{"pack.kre"});
    EXPECT_EQ(Read(target), "old");

    std::ofstream(temporary) << "finished";
    EXPECT_TRUE(FileReplace_Finish(temporary, target, true));
    EXPECT_EQ(Read(target), "finished");
    EXPECT_EQ(Names(), std::vector<std::string>{"pack.kre"});
}

}  // namespace
