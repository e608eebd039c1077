// Files rewritten through a temporary beside them: the target is either the
// old file or the whole new one, and no temporary is ever left behind.
#include "platform/FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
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
    void TearDown() override
    {
        for (FileFault kind : {FileFault::Write, FileFault::Flush, FileFault::Sync, FileFault::Rename})
            FileFault_Set(kind, 0, 0);
        fs::remove_all(root_);
    }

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
    } cases[] = {
        {"a folder with files where the file should go", root_ / "taken", {}},
        {"the target's folder is missing", root_ / "missing" / "a.txt", {}},
        {"the chosen temporary cannot be made", root_ / "keep.txt", root_ / "missing" / "keep.tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason;
        const bool written = c.temporary.empty() ? FileReplace_Write(c.target, "new", &reason)
                                                 : FileReplace_WriteVia(c.target, c.temporary, "new", &reason);
        EXPECT_FALSE(written);
        EXPECT_EQ(reason.rfind(c.target.string() + ": ", 0), 0u) << reason;
        EXPECT_GT(reason.size(), c.target.string().size() + 2) << "the system's reason follows";
        EXPECT_EQ(Names(), (std::vector<std::string>{"keep.txt", "taken"}));
        EXPECT_TRUE(fs::exists(root_ / "taken" / "inside"));
        EXPECT_EQ(Read(root_ / "keep.txt"), "old");
    }
}

TEST_F(FileReplaceTest, CloseRenamesACompleteFileAndAbandonDropsIt)
{
    const fs::path target = root_ / "pack.kre";
    std::ofstream(target) << "old";
    {
        CheckedFile file;
        ASSERT_TRUE(file.Open(target, "wb"));
        ASSERT_TRUE(file.Write("unfinished"));
        EXPECT_EQ(Names(), (std::vector<std::string>{".pack.kre.part", "pack.kre"}));
        file.Abandon();
        EXPECT_FALSE(file.Close()) << "nothing is open any more";
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"pack.kre"});
    EXPECT_EQ(Read(target), "old");

    CheckedFile file;
    ASSERT_TRUE(file.Open(target, "wb"));
    std::fputs("fini", file.Stream());
    std::fputs("shed", file.Stream());
    EXPECT_EQ(Read(target), "old") << "the old file is read until the new one is closed";
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(Read(target), "finished");
    EXPECT_EQ(Names(), std::vector<std::string>{"pack.kre"});
}

TEST_F(FileReplaceTest, AFailingStepKeepsTheOldFileByteForByte)
{
    const fs::path target = root_ / "Village.cLevel";
    const std::string old("old\0level", 9);
    const struct {
        FileFault fault;
        int n;
        int error;
    } cases[] = {
        {FileFault::Write, 1, ENOSPC}, {FileFault::Write, 2, EIO}, {FileFault::Flush, 1, EIO},
        {FileFault::Sync, 1, EIO},     {FileFault::Rename, 1, ENOSPC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.fault)) + " #" + std::to_string(c.n));
        std::ofstream(target, std::ios::binary) << old;
        FileFault_Set(c.fault, c.n, c.error);
        CheckedFile file;
        ASSERT_TRUE(file.Open(target, "wb"));
        const bool first = file.Write("new ");
        const bool second = file.Write("level");
        EXPECT_EQ(first, !(c.fault == FileFault::Write && c.n == 1));
        EXPECT_EQ(second, first && c.fault != FileFault::Write) << "a failed file takes no more bytes";
        EXPECT_FALSE(file.Close());
        EXPECT_EQ(file.Error(), c.error);
        EXPECT_EQ(Read(target), old);
        EXPECT_EQ(Names(), std::vector<std::string>{"Village.cLevel"});
        FileFault_Set(c.fault, 0, 0);
    }
    // The whole-file writer says which file and why.
    FileFault_Set(FileFault::Write, 1, ENOSPC);
    std::string reason;
    EXPECT_FALSE(FileReplace_Write(target, "new", &reason));
    EXPECT_EQ(reason, target.string() + ": " + std::strerror(ENOSPC));
    EXPECT_EQ(Read(target), old);
}

TEST_F(FileReplaceTest, ModesReplaceOrWriteInPlace)
{
    const fs::path target = root_ / "notes.txt";
    std::ofstream(target) << "old\n";
    {
        CheckedFile file;
        ASSERT_TRUE(file.Open(target, "a"));
        ASSERT_TRUE(file.Write("more\n"));
        EXPECT_EQ(Read(target), "old\nmore\n") << "appended in place at once";
        EXPECT_TRUE(file.Close());
    }
    // A new version keeps the old one's mode.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        // "w+" reads back what it wrote; the target keeps the old text meanwhile.
        CheckedFile file;
        ASSERT_TRUE(file.Open(target, "w+"));
        std::fputs("new\n", file.Stream());
        std::rewind(file.Stream());
        char line[8] = {};
        ASSERT_TRUE(std::fgets(line, sizeof line, file.Stream()));
        EXPECT_STREQ(line, "new\n");
        EXPECT_EQ(Read(target), "old\nmore\n");
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(Read(target), "new\n");
        EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    {
        CheckedFile file;
        ASSERT_TRUE(file.Open(target, "r+"));
        ASSERT_TRUE(file.Write("N"));
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(Read(target), "New\n");
        EXPECT_FALSE(file.Open(root_ / "missing.txt", "r+"));
        EXPECT_EQ(file.Error(), ENOENT);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"notes.txt"});
}

TEST_F(FileReplaceTest, TwoWritersOfOneFileAndTheLongestNameEachHaveATemporary)
{
    const fs::path target = root_ / "x.txt";
    CheckedFile first, second;
    ASSERT_TRUE(first.Open(target, "w"));
    ASSERT_TRUE(second.Open(target, "w"));
    ASSERT_TRUE(first.Write("first"));
    ASSERT_TRUE(second.Write("second"));
    EXPECT_TRUE(first.Close());
    EXPECT_EQ(Read(target), "first");
    EXPECT_TRUE(second.Close());
    EXPECT_EQ(Read(target), "second");
    // The usual temporary would be 6 bytes longer than a name may be.
    const std::string longest(NAME_MAX, 'L');
    ASSERT_TRUE(FileReplace_Write(root_ / longest, "fits"));
    EXPECT_EQ(Read(root_ / longest), "fits");
    EXPECT_EQ(Names(), (std::vector<std::string>{longest, "x.txt"}));
}

TEST_F(FileReplaceTest, ABatchSyncsOnceAtItsEndAndNamesTheFilesThatFailed)
{
    // A second sync would fail: the batch's files make none of their own.
    FileFault_Set(FileFault::Sync, 2, EIO);
    {
        FileWriteBatch batch;
        for (const char* name : {"a.scr", "b.scr", "c.scr"})
            ASSERT_TRUE(FileReplace_Write(root_ / name, "x"));
        FileFault_Set(FileFault::Write, 1, ENOSPC);
        EXPECT_FALSE(FileReplace_Write(root_ / "d.scr", "x"));
        EXPECT_TRUE(batch.Sync()) << "one sync for the one file system";
        ASSERT_EQ(batch.Failures().size(), 1u);
        EXPECT_EQ(batch.Failures()[0].path, (root_ / "d.scr").string());
        EXPECT_EQ(batch.Failures()[0].reason, std::strerror(ENOSPC));
        {
            // An inner batch takes the notes while it lives.
            FileWriteBatch inner;
            FileFault_Set(FileFault::Rename, 1, EIO);
            EXPECT_FALSE(FileReplace_Write(root_ / "e.scr", "x"));
            EXPECT_EQ(inner.Failures().size(), 1u);
        }
        EXPECT_EQ(batch.Failures().size(), 1u);
        // A sync that fails fails the batch.
        ASSERT_TRUE(FileReplace_Write(root_ / "f.scr", "x"));
        FileFault_Set(FileFault::Sync, 1, EIO);
        EXPECT_FALSE(batch.Sync());
        ASSERT_EQ(batch.Failures().size(), 2u);
        EXPECT_EQ(batch.Failures()[1].path, root_.string());
        EXPECT_EQ(batch.Failures()[1].reason, std::strerror(EIO));
    }
    // Without a batch each file is synced when it closes.
    FileFault_Set(FileFault::Sync, 1, EIO);
    EXPECT_FALSE(FileReplace_Write(root_ / "g.scr", "x"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.scr", "b.scr", "c.scr", "f.scr"}));
}

}  // namespace
