// Every writer of the engine on a full disk or a failing device: the file
// layer fails the n-th write, flush, sync or rename, and the old file must
// stay byte for byte, no temporary may be left, the failure is logged once,
// and the script functions answer nil with the reason.
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "GSys/Files/GPack.h"
#include "platform/FileReplace.h"

namespace fs = std::filesystem;

namespace {

class WriteFaultTest : public EngineFixture {
protected:
    void TearDown() override
    {
        for (FileFault kind : {FileFault::Write, FileFault::Flush, FileFault::Sync, FileFault::Rename})
            FileFault_Set(kind, 0, 0);
        EngineFixture::TearDown();
    }

    static std::string Read(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // Hidden names in the folder: temporaries left behind.
    static std::vector<std::string> Hidden()
    {
        std::vector<std::string> hidden;
        for (const auto& entry : fs::directory_iterator("."))
            if (entry.path().filename().string().front() == '.')
                hidden.push_back(entry.path().filename().string());
        return hidden;
    }

    static int Count(const std::string& text, const std::string& part)
    {
        int count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

// Bytes no writer would write: a zero byte, a line end, text.
const std::string kOld("old\0file\r\nkept", 14);

struct Writer {
    const char* name;
    const char* target;                 // the old file the writer replaces
    std::function<void()> write;        // writes it anew
    const char* answer = nullptr;       // the script's answer: nil, with the failure in `message`
};

TEST_F(WriteFaultTest, EveryWriterKeepsTheOldFileWhenAStepFails)
{
    fs::create_directories("src/sub");
    Write("src/a.txt", std::string(3000, 'a'));
    Write("src/sub/b.txt", "b");
    ASSERT_EQ(LuaDoString("GD_InitFullScreen(-1, 64, 48, 16)"), 0);
    const std::string text = "strrep('new text ', 600)";
    const Writer writers[] = {
        {"openfile, write, closefile", "keep.txt",
         [&] {
             ASSERT_EQ(LuaDoString("local f = openfile('keep.txt', 'w') w, wm = write(f, %s) c, cm = closefile(f) "
                                   "answer, message = w and c, wm or cm",
                                   text.c_str()),
                       0);
         },
         "answer"},
        {"writeto", "keep.txt",
         [&] {
             ASSERT_EQ(LuaDoString("writeto('keep.txt') io.write(%s) answer, message = writeto()", text.c_str()), 0);
         },
         "answer"},
        {"the zip writer", "keep.zip",
         [&] {
             ASSERT_EQ(LuaDoString("GFL_WriteToZip('keep.zip') local f = openfile('a.txt', 'w') write(f, %s) "
                                   "closefile(f) GFL_WriteToZip('')",
                                   text.c_str()),
                       0);
         }},
        {"GFL_CompressPath", "keep.zip", [] { ASSERT_EQ(LuaDoString("GFL_CompressPath('keep.zip', 'src')"), 0); }},
        {"the plain pack", "keep.kre", [] { BuildPlainPack("keep.kre", "src", nullptr); }},
        {"CopyFile", "keep.txt", [] { ASSERT_EQ(LuaDoString("CopyFile('src/a.txt', 'keep.txt')"), 0); }},
        {"GMap_Save", "keep.map", [] { ASSERT_EQ(LuaDoString("GMap_Resize(64, 64) GMap_Save('keep.map')"), 0); }},
        {"a capture as BMP", "keep.bmp", [] { ASSERT_EQ(LuaDoString("GD_SaveScreenEx(32, 24, 'keep.bmp')"), 0); }},
        {"a capture as PNG", "keep.png", [] { ASSERT_EQ(LuaDoString("GD_SaveScreenEx(32, 24, 'keep.png')"), 0); }},
    };
    const struct {
        FileFault fault;
        int error;
    } faults[] = {{FileFault::Write, ENOSPC}, {FileFault::Flush, EIO}, {FileFault::Sync, EIO}, {FileFault::Rename, ENOSPC}};
    for (const Writer& writer : writers) {
        for (const auto& fault : faults) {
            SCOPED_TRACE(std::string(writer.name) + ", failing step " + std::to_string(static_cast<int>(fault.fault)));
            Write(writer.target, kOld);
            const std::size_t logged = Log().size();
            FileFault_Set(fault.fault, 1, fault.error);
            writer.write();
            FileFault_Set(fault.fault, 0, 0);
            EXPECT_EQ(Read(writer.target), kOld);
            EXPECT_EQ(Hidden(), std::vector<std::string>{});
            const std::string failure = std::string("cannot write ") + writer.target + ": " + std::strerror(fault.error);
            const std::string log = Log().substr(logged);
            EXPECT_EQ(Count(log, "cannot write"), 1) << log;
            EXPECT_NE(log.find(failure), std::string::npos) << log;
            if (writer.answer) {
                EXPECT_FALSE(LuaIsTrue(writer.answer));
                EXPECT_EQ(LuaGetString("message").value_or(""), failure);
            }
        }
        // And without a fault the new file replaces the old one.
        writer.write();
        EXPECT_NE(Read(writer.target), kOld) << writer.name;
        if (writer.answer) {
            EXPECT_TRUE(LuaIsTrue(writer.answer)) << writer.name;
        }
    }
}

TEST_F(WriteFaultTest, ScriptFilesAnswerAndShowTheOldFileUntilClosed)
{
    Write("keep.txt", "old\n");
    ASSERT_EQ(LuaDoString("f = openfile('keep.txt', 'w') w = write(f, 'new\\n') "
                          "r = openfile('keep.txt', 'r') seen = read(r) bad, why = write(r, 'x') closefile(r) "
                          "c = closefile(f) again, stale = closefile(f) none, nothing = write(f, 'x')"),
              0);
    EXPECT_EQ(LuaGetNumber("w"), 1);
    EXPECT_EQ(LuaGetString("seen").value_or(""), "old\n") << "read while the new file is written";
    EXPECT_EQ(LuaGetNumber("c"), 1);
    EXPECT_EQ(Read("keep.txt"), "new\n");
    EXPECT_FALSE(LuaIsTrue("bad"));
    EXPECT_EQ(LuaGetString("why").value_or(""), "cannot write keep.txt: it is open for reading");
    EXPECT_FALSE(LuaIsTrue("again") || LuaIsTrue("none"));
    EXPECT_EQ(LuaGetString("stale").value_or(""), "cannot close: no file is open under that handle");
    EXPECT_EQ(LuaGetString("nothing").value_or(""), "cannot write: no file is open under that handle");

    // Appending writes in place: the bytes are there before the close.
    ASSERT_EQ(LuaDoString("f = openfile('keep.txt', 'a') w = write(f, 'more\\n')"), 0);
    EXPECT_EQ(Read("keep.txt"), "new\nmore\n");
    ASSERT_EQ(LuaDoString("c = closefile(f)"), 0);
    EXPECT_EQ(LuaGetNumber("c"), 1);

    // A write that failed fails every later one; the file is logged once.
    const std::size_t logged = Log().size();
    FileFault_Set(FileFault::Write, 2, ENOSPC);
    ASSERT_EQ(LuaDoString("f = openfile('keep.txt', 'w') w1 = write(f, 'a') w2 = write(f, 'b') w3 = write(f, 'c') "
                          "c = closefile(f)"),
              0);
    EXPECT_TRUE(LuaIsTrue("w1"));
    EXPECT_FALSE(LuaIsTrue("w2") || LuaIsTrue("w3") || LuaIsTrue("c"));
    EXPECT_EQ(Read("keep.txt"), "new\nmore\n");
    EXPECT_EQ(Log().substr(logged),
              std::string("cannot write keep.txt: ") + std::strerror(ENOSPC) + "\n");
}

TEST_F(WriteFaultTest, FailedFilesNeverTripTheErrorBrake)
{
    GErrorReporter::Instance().SetClock([] { return 1000u; });  // every report at the same moment
    ASSERT_EQ(LuaDoString("for i = 1, 3 do openfile('no/such/folder/' .. i, 'w') end "
                          "writeto('no/such/folder/x') GFL_WriteToZip('no/such/folder/x.zip')"),
              0);
    EXPECT_EQ(Count(Log(), "cannot write"), 5) << Log();
    EXPECT_FALSE(GErrorReporter::Instance().Braked());
    EXPECT_EQ(closeRequests_, 0);
}

TEST_F(WriteFaultTest, FilesStillOpenAtTheStopAreClosedByTheSameRule)
{
    Write("whole.txt", "old");
    Write("failed.txt", "old");
    ASSERT_EQ(LuaDoString("local f = openfile('whole.txt', 'w') write(f, 'new') "
                          "writeto('failed.txt') io.write('new')"),
              0);
    // The Lua state closes first (writeto's file), then the script files.
    FileFault_Set(FileFault::Rename, 1, EIO);
    GSys_Shutdown();
    EXPECT_EQ(Read("whole.txt"), "new");
    EXPECT_EQ(Read("failed.txt"), "old");
    EXPECT_EQ(Hidden(), std::vector<std::string>{});
    EXPECT_EQ(Count(Log(), "cannot write failed.txt: "), 1) << Log();
}

}  // namespace
