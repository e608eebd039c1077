// The editor's Save of the sample game on a real file system filled to the
// brim: a small tmpfs that the test mounts (as root; skipped otherwise). The
// save must fail as a whole, say so, keep the level unsaved and leave every
// file of the level as it was; once there is room again it saves.
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/mount.h>
#include <unistd.h>

#include "Editor/SampleGameFixture.h"
#include "Editor/SaveQuestions.h"
#include "GSys/World/GMap.h"
#include "TestApplication.h"
#include "editor/CEditor.h"
#include "editor/model/CEditorHost.h"
#include "editor/model/CommandIds.h"
#include "editor/model/GameCalls.h"
#include "editor/model/LevelHistory.h"
#include "editor/widgets/CMessage.h"

namespace fs = std::filesystem;

namespace {

class FakeHost : public CEditorHost {
public:
    FakeHost() : save(new QAction(&window)), menu(new QMenu(&window)) {}
    QWidget* Window() override { return &window; }
    void SetCentralView(QWidget* view) override { window.setCentralWidget(view); }
    void AddBar(int, const QString&, QWidget*, Qt::DockWidgetArea) override {}
    QAction* Action(int id) const override { return id == ID_LEVEL_SAVE ? save : nullptr; }
    QMenu* HostMenu(Menu) override { return menu; }
    void ShowStatus(const QString& text) override { status = text.toStdString(); }
    void ShowPlace(const QString&) override {}
    void SetLevelTitle(const std::string& level) override { title = level; }
    void SetGameUpdateAllowed(bool) override {}
    void ShowOutput(const QString&) override {}

    QMainWindow window;
    QAction* save;
    QMenu* menu;
    std::string status, title;
};

// Bytes a tree takes on a tmpfs, which keeps each file in whole pages.
std::uintmax_t PagesOf(const fs::path& tree)
{
    constexpr std::uintmax_t kPage = 4096;
    std::uintmax_t bytes = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree))
        bytes += kPage + (entry.is_regular_file() ? (entry.file_size() + kPage - 1) / kPage * kPage : 0);
    return bytes;
}

class FullDiskTest : public SampleGameTest {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root";
        const fs::path tree = KRE_SAMPLE_TREE;
        if (!fs::exists(tree / "cfg.ini"))
            GTEST_SKIP() << "the sample tree " << tree << " is not built (target sample_tree)";
        mount_ = fs::temp_directory_path() / ("kre_full_disk_" + std::to_string(::getpid()));
        fs::create_directories(mount_);
        // Room for the tree and what the game writes at its start, no more.
        const std::string size = "size=" + std::to_string(PagesOf(tree) + (2u << 20));
        if (::mount("tmpfs", mount_.c_str(), "tmpfs", 0, size.c_str()) != 0)
            GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
        mounted_ = true;
        parent_ = mount_;
        TestApplication();
        SampleGameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CMessage_SetSink([this](const QString& text) {
            messages_.push_back(text.toStdString());
            return true;
        });
        host_ = std::make_unique<FakeHost>();
        editor_ = std::make_unique<CEditor>(*host_);
        editor_->GameStarted();
    }

    void TearDown() override
    {
        editor_.reset();
        host_.reset();
        CMessage_SetSink(nullptr);
        SampleGameTest::TearDown();
        if (mounted_) {
            EXPECT_EQ(::umount(mount_.c_str()), 0) << std::strerror(errno);
        }
        std::error_code error;
        fs::remove(mount_, error);
    }

    // Fills the file system to its last byte.
    void Fill()
    {
        const int fd = ::open((mount_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        static const char kBlock[65536] = {};
        for (std::size_t size : {sizeof kBlock, std::size_t{4096}, std::size_t{1}})
            while (::write(fd, kBlock, size) == static_cast<ssize_t>(size)) {
            }
        ::close(fd);
    }

    static std::map<std::string, std::string> Files(const fs::path& folder)
    {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            std::ifstream file(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(file), {});
        }
        return files;
    }

    fs::path mount_;
    bool mounted_ = false;
    std::unique_ptr<FakeHost> host_;  // made once the application exists
    std::unique_ptr<CEditor> editor_;
    std::vector<std::string> messages_;
};

TEST_F(FullDiskTest, SavingTheSampleOnAFullDiskKeepsEveryFileAndTheUnsavedMark)
{
    const fs::path level = "data/levels/Village";
    ASSERT_EQ(host_->title, "Village");
    // Edits that change the level's description, the monk's file and the walk map.
    ASSERT_EQ(LuaDoString("bEditMap, bEditObjects = 1, 1"), 0);
    editor_->History().BeginStroke();
    ASSERT_EQ(LuaDoString("Lev.cameraX = Lev.cameraX + 8 monk.x = monk.x + 16 GMap_MarkRad(40, 40, 3, 105)"), 0);
    editor_->History().EndStroke();
    ASSERT_EQ(host_->title, "Village*");
    const auto before = Files(level);

    Fill();
    host_->save->trigger();
    EXPECT_EQ(host_->status, "Save failed");
    EXPECT_EQ(host_->title, "Village*");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].rfind("The level Village was not saved:\n", 0), 0u) << messages_[0];
    EXPECT_NE(messages_[0].find(level.string() + "/"), std::string::npos) << messages_[0];
    EXPECT_NE(messages_[0].find(std::strerror(ENOSPC)), std::string::npos) << messages_[0];
    EXPECT_EQ(Files(level), before) << "every file as it was, and no temporary left";
    // Quitting asks, and a save that fails again keeps the program open.
    const SaveQuestions saving(CMessageAnswer::Save);
    EXPECT_FALSE(editor_->MayClose());
    EXPECT_EQ(Files(level), before);

    fs::remove(mount_ / "filler");
    host_->save->trigger();
    EXPECT_EQ(host_->status.rfind("Saved Village (", 0), 0u) << host_->status;
    EXPECT_EQ(host_->title, "Village");
    const auto after = Files(level);
    EXPECT_EQ(after.size(), before.size());
    for (const char* changed : {"Village.cLevel", "monk.scr", "Village.map"})
        EXPECT_NE(after.at(changed), before.at(changed)) << changed;
}

}  // namespace
