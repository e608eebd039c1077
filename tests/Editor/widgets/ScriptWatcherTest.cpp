// The watcher of saved scripts: each save reported once, however the editor
// wrote it, and nothing when the bytes did not change or it is turned off.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

#include "TestApplication.h"
#include "editor/widgets/CScriptWatcher.h"

namespace fs = std::filesystem;

namespace {

class ScriptWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        // After the application: the watcher's notifier needs its thread.
        watcher_ = std::make_unique<CScriptWatcher>([this](const QString& path) { reported_ << path; });
        fs::remove_all(root_);
        fs::create_directories(root_ / "Logic/Classes");
        fs::create_directories(root_ / "levels/Village");
        Write("Logic/Classes/Hero.lua", "speed = 1\n");
        Write("Logic/notes.txt", "not a script");
        Write("levels/Village/monk.scr", "monk = 1\n");
        Write("levels/Village/guard.scr", "guard = 1\n");
        watcher_->Watch(Path("Logic"));
        // Of a level's folder, which the game writes too, one file.
        watcher_->WatchFile(Path("levels/Village/monk.scr"));
        watcher_->WatchFile(Path("levels/Village/new.scr"));
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const char* name, const std::string& text) { std::ofstream(root_ / name, std::ios::binary) << text; }
    QString Path(const char* name) const { return QString::fromStdString((root_ / name).string()); }

    // Events for the time a save needs to settle, and a little more; done
    // early once `count` reports came.
    void Wait(qsizetype count)
    {
        QDeadlineTimer deadline(CScriptWatcher::kSettleMs * 8);
        while (!deadline.hasExpired() && reported_.size() < count)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QDeadlineTimer quiet(CScriptWatcher::kSettleMs * 2);
        while (!quiet.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    fs::path root_ = fs::temp_directory_path() / ("kre_watch_" + std::to_string(::getpid()));
    QStringList reported_;
    std::unique_ptr<CScriptWatcher> watcher_;
};

TEST_F(ScriptWatcherTest, EachSaveIsReportedOnce)
{
    const QString hero = Path("Logic/Classes/Hero.lua");
    const struct {
        const char* name;
        std::function<void()> save;
        QStringList reported;
    } cases[] = {
        {"written in place", [&] { Write("Logic/Classes/Hero.lua", "speed = 2\n"); }, {hero}},
        {"a new file renamed over it",
         [&] {
             Write("Logic/Classes/Hero.lua.tmp", "speed = 3\n");
             fs::rename(root_ / "Logic/Classes/Hero.lua.tmp", root_ / "Logic/Classes/Hero.lua");
         },
         {hero}},
        {"the same bytes again", [&] { Write("Logic/Classes/Hero.lua", "speed = 3\n"); }, {}},
        {"saved by the program, also seen by the system",
         [&] {
             Write("Logic/Classes/Hero.lua", "speed = 4\n");
             watcher_->Saved(hero);
         },
         {hero}},
        {"a new script", [&] { Write("Logic/Classes/Monk.lua", "x = 1\n"); }, {Path("Logic/Classes/Monk.lua")}},
        {"no script", [&] { Write("Logic/notes.txt", "changed"); }, {}},
        {"a level's file opened", [&] { Write("levels/Village/monk.scr", "monk = 2\n"); },
         {Path("levels/Village/monk.scr")}},
        {"a level's file not opened", [&] { Write("levels/Village/guard.scr", "guard = 2\n"); }, {}},
        {"a level's new file not opened", [&] { Write("levels/Village/barrel.scr", "barrel = 1\n"); }, {}},
        {"a level's file opened before it was made", [&] { Write("levels/Village/new.scr", "made = 1\n"); },
         {Path("levels/Village/new.scr")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reported_.clear();
        c.save();
        Wait(c.reported.size());
        EXPECT_EQ(reported_, c.reported);
    }
}

TEST_F(ScriptWatcherTest, TurnedOffItReportsNothing)
{
    watcher_->SetEnabled(false);
    Write("Logic/Classes/Hero.lua", "speed = 9\n");
    watcher_->Saved(Path("Logic/Classes/Hero.lua"));
    Wait(1);
    EXPECT_TRUE(reported_.isEmpty());
}

}  // namespace
