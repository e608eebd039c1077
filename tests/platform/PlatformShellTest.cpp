#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/DisplayCheck.h"
#include "platform/GameText.h"
#include "platform/InstanceLock.h"
#include "platform/KeyMap.h"
#include "platform/PathResolver.h"
#include "platform/QtPresenter.h"
#include "platform/ToolLauncher.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own for each test, removed afterwards.
fs::path MakeFolder(const std::string& tag)
{
    const fs::path folder = fs::temp_directory_path() / ("kre_" + tag + "_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// ---- Single instance ---------------------------------------------------------

class InstanceLockTest : public ::testing::Test {
protected:
    // What another process gets when it asks for the lock now.
    InstanceLock::Result AcquireInOtherProcess() const
    {
        const pid_t child = ::fork();
        if (child == 0) {
            InstanceLock lock(name_);
            ::_exit(static_cast<int>(lock.Acquire()));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return static_cast<InstanceLock::Result>(WEXITSTATUS(status));
    }

    fs::path runtime_ = MakeFolder("runtime");
    ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.c_str()};
    std::string name_ = "Brannok_PreventMap";

    void TearDown() override { fs::remove_all(runtime_); }
};

TEST_F(InstanceLockTest, OneProcessHoldsTheLockUntilItLetsGo)
{
    {
        InstanceLock lock(name_);
        ASSERT_EQ(lock.Acquire(), InstanceLock::Result::Acquired);
        EXPECT_TRUE(fs::exists(runtime_ / name_));
        EXPECT_EQ(AcquireInOtherProcess(), InstanceLock::Result::HeldElsewhere);
        EXPECT_EQ(lock.Acquire(), InstanceLock::Result::Acquired);
    }
    EXPECT_EQ(AcquireInOtherProcess(), InstanceLock::Result::Acquired);
}

TEST_F(InstanceLockTest, KilledHolderDoesNotBlockTheNextStart)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        InstanceLock lock(name_);
        const char result = static_cast<char>(lock.Acquire());
        if (::write(ready[1], &result, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char result = -1;
    ASSERT_EQ(::read(ready[0], &result, 1), 1);
    EXPECT_EQ(result, static_cast<char>(InstanceLock::Result::Acquired));
    EXPECT_EQ(InstanceLock(name_).Acquire(), InstanceLock::Result::HeldElsewhere);

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(InstanceLock(name_).Acquire(), InstanceLock::Result::Acquired);
}

TEST_F(InstanceLockTest, MissingRuntimeDirectoryMakesTheLockUnavailable)
{
    ScopedEnv missing("XDG_RUNTIME_DIR", (runtime_ / "gone").c_str());
    EXPECT_EQ(InstanceLock(name_).Acquire(), InstanceLock::Result::Unavailable);
}

TEST_F(InstanceLockTest, WithoutRuntimeDirectoryTheFileIsPerUserInTmp)
{
    ScopedEnv unset("XDG_RUNTIME_DIR", nullptr);
    const std::string name = "kre_lock_" + std::to_string(::getpid());
    const fs::path file = "/tmp/" + name + "-" + std::to_string(::getuid());
    {
        InstanceLock lock(name);
        EXPECT_EQ(lock.Acquire(), InstanceLock::Result::Acquired);
        EXPECT_TRUE(fs::exists(file));
    }
    fs::remove(file);
}

// ---- Key codes ----------------------------------------------------------------

TEST(KeyMapTest, QtKeysBecomeWindowsVirtualKeys)
{
    const struct {
        int qtKey;
        int code;
    } cases[] = {
        {Qt::Key_Backspace, 8},    {Qt::Key_Tab, 9},           {Qt::Key_Backtab, 9},
        {Qt::Key_Return, 13},      {Qt::Key_Enter, 13},        {Qt::Key_Shift, 16},
        {Qt::Key_Control, 17},     {Qt::Key_Alt, 18},          {Qt::Key_Pause, 19},
        {Qt::Key_CapsLock, 20},    {Qt::Key_Escape, 27},       {Qt::Key_Space, 32},
        {Qt::Key_PageUp, 33},      {Qt::Key_PageDown, 34},     {Qt::Key_End, 35},
        {Qt::Key_Home, 36},        {Qt::Key_Left, 37},         {Qt::Key_Up, 38},
        {Qt::Key_Right, 39},       {Qt::Key_Down, 40},         {Qt::Key_Print, 44},
        {Qt::Key_Insert, 45},      {Qt::Key_Delete, 46},       {Qt::Key_0, 48},
        {Qt::Key_9, 57},           {Qt::Key_A, 65},            {Qt::Key_Z, 90},
        {Qt::Key_Meta, 91},        {Qt::Key_Menu, 93},         {Qt::Key_F1, 112},
        {Qt::Key_F12, 123},        {Qt::Key_F24, 135},         {Qt::Key_NumLock, 144},
        {Qt::Key_ScrollLock, 145}, {Qt::Key_Semicolon, 186},   {Qt::Key_Equal, 187},
        {Qt::Key_Plus, 187},       {Qt::Key_Comma, 188},       {Qt::Key_Minus, 189},
        {Qt::Key_Period, 190},     {Qt::Key_Slash, 191},       {Qt::Key_QuoteLeft, 192},
        {Qt::Key_BracketLeft, 219}, {Qt::Key_Backslash, 220},  {Qt::Key_BracketRight, 221},
        {Qt::Key_Apostrophe, 222},
        // Shifted symbols keep the code of the key they are typed on.
        {Qt::Key_Exclam, 49},      {Qt::Key_ParenRight, 48},   {Qt::Key_Underscore, 189},
        {Qt::Key_Question, 191},   {Qt::Key_QuoteDbl, 222},
        // Keys without a code; Qt never sends small letters, whose codes are keypad keys.
        {Qt::Key_F25, 0},          {Qt::Key_F35, 0},           {'a', 0},
        {Qt::Key_Adiaeresis, 0},   {Qt::Key_VolumeUp, 0},      {Qt::Key_unknown, 0},
        {0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qtKey);
        EXPECT_EQ(KeyMap_VirtualKey(c.qtKey), c.code);
    }
}

TEST(KeyMapTest, KeypadSidesAndAltGrSetWindowsCodes)
{
    constexpr std::uint32_t kShiftR = 0xFFE2, kControlR = 0xFFE4, kAltR = 0xFFEA, kAltGr = 0xFE03;
    const struct {
        int qtKey;
        bool keypad;
        std::uint32_t keysym;
        std::vector<int> codes;
    } cases[] = {
        // Keypad with Num Lock: its own codes.
        {Qt::Key_0, true, 0, {96}},          {Qt::Key_9, true, 0, {105}},
        {Qt::Key_Asterisk, true, 0, {106}},  {Qt::Key_Plus, true, 0, {107}},
        {Qt::Key_Minus, true, 0, {109}},     {Qt::Key_Period, true, 0, {110}},
        {Qt::Key_Comma, true, 0, {110}},     {Qt::Key_Slash, true, 0, {111}},
        // Keypad without Num Lock: the navigation codes; its Enter is Enter.
        {Qt::Key_Home, true, 0, {36}},       {Qt::Key_Down, true, 0, {40}},
        {Qt::Key_Insert, true, 0, {45}},     {Qt::Key_Delete, true, 0, {46}},
        {Qt::Key_Clear, true, 0, {12}},      {Qt::Key_Enter, true, 0, {13}},
        // The main block keeps its codes.
        {Qt::Key_0, false, 0, {48}},         {Qt::Key_Minus, false, 0, {189}},
        // Modifiers: the shared code and the side's.
        {Qt::Key_Shift, false, 0xFFE1, {16, 160}},   {Qt::Key_Shift, false, kShiftR, {16, 161}},
        {Qt::Key_Control, false, 0xFFE3, {17, 162}}, {Qt::Key_Control, false, kControlR, {17, 163}},
        {Qt::Key_Alt, false, 0xFFE9, {18, 164}},     {Qt::Key_Alt, false, kAltR, {18, 165}},
        {Qt::Key_Shift, false, 0, {16, 160}},
        // AltGr is the right Alt with the left Control, however Qt names it.
        {Qt::Key_AltGr, false, 0, {17, 162, 18, 165}}, {Qt::Key_unknown, false, kAltGr, {17, 162, 18, 165}},
        {Qt::Key_VolumeUp, false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qtKey);
        EXPECT_EQ(KeyMap_VirtualKeys(c.qtKey, c.keypad, c.keysym), c.codes);
    }
}

TEST(DisplayCheckTest, AVariableWithoutAServerIsNoDisplay)
{
    ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    {
        ScopedEnv display("DISPLAY", ":987");
        ScopedEnv platform("QT_QPA_PLATFORM", nullptr);
        EXPECT_FALSE(DisplayCheck_CanOpen());
    }
    {
        ScopedEnv display("DISPLAY", ":987");
        ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
        EXPECT_FALSE(DisplayCheck_CanOpen());
    }
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    EXPECT_TRUE(DisplayCheck_CanOpen());
}

TEST(GameTextTest, PolishTextTravelsBothWays)
{
    // "Zażółć gęślą jaźń" and the capitals, as the game's bytes.
    const std::string bytes = "Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1 \xa3\xa5\x8c\x8f\xaf\xca\xd1\xd3\xc6";
    const QString text = GameText_ToQt(bytes);
    EXPECT_EQ(text, QString::fromUtf8("Zażółć gęślą jaźń ŁĄŚŹŻĘŃÓĆ"));
    EXPECT_EQ(GameText_FromQt(text), bytes);
    // Every byte survives the round trip, the unassigned ones too.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(GameText_FromQt(GameText_ToQt(all)), all);
    // What the code page cannot hold becomes "?".
    EXPECT_EQ(GameText_FromQt(QString::fromUtf8("€ ✓ ß")), "\x80 ? \xdf");
}

// ---- External tools --------------------------------------------------------------

class ToolLauncherTest : public ::testing::Test {
protected:
    void SetUp() override { PathResolver::instance().invalidate(); }
    void TearDown() override
    {
        fs::current_path(startDirectory_);
        fs::remove_all(root_);
    }

    // A tool that leaves "<tag>|<its working directory>|<arguments>|" in the
    // file "marker" of its working directory.
    void MakeTool(const fs::path& path, const std::string& tag) const
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n"
                            << "printf '%s|' " << tag << " \"$(pwd -P)\" \"$@\" > marker.part\n"
                            << "/bin/mv marker.part marker\n";
        fs::permissions(path, fs::perms::owner_all);
    }

    // The marker's text once the tool has written it; empty when none came.
    static std::string WaitForMarker(const fs::path& folder)
    {
        for (int i = 0; i < 50 && !fs::exists(folder / "marker"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream in(folder / "marker");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path root_ = fs::canonical(MakeFolder("tools"));
    fs::path startDirectory_ = fs::current_path();
    ScopedEnv visual_{"VISUAL", nullptr};
    ScopedEnv editor_{"EDITOR", nullptr};
};

TEST_F(ToolLauncherTest, FindsTheProgramWithoutRegardToCaseAndStartsItInItsFolder)
{
    const struct {
        const char* tool;  // where the tool lies, under the root
        const char* commandLine;
        const char* workingDirectory;  // relative to the root, which is the program's folder
        const char* runsIn;
        const char* arguments;
    } cases[] = {
        {"Tools/Scite.exe", "tools\\SCITE.EXE  Logic/Classes/Hero.lua", "", "", "Logic/Classes/Hero.lua|"},
        {"data/SprBuilder.exe", "Data/sprbuilder.exe -l [head:torso:legs]", "Data/", "data", "-l|[head:torso:legs]|"},
        {"Sub/Tools/Dlg.exe", "tools/dlg.exe", "sub", "Sub", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        MakeTool(root_ / c.tool, "tool");
        fs::current_path(root_);
        LaunchTool(c.commandLine, c.workingDirectory);
        const fs::path folder = fs::canonical(root_ / c.runsIn);
        EXPECT_EQ(WaitForMarker(folder), "tool|" + folder.string() + "|" + c.arguments);
        fs::remove(folder / "marker");
    }
}

TEST_F(ToolLauncherTest, TextEditorsAreTriedInOrderAndEachFailureIsNamed)
{
    // Fake programs record how they were started; "bin" stands for the PATH.
    const fs::path bin = root_ / "bin";
    MakeTool(root_ / "visual.sh", "visual");
    MakeTool(root_ / "editor.sh", "editor");
    MakeTool(bin / "x-terminal-emulator", "terminal");
    MakeTool(bin / "vim", "vim");
    const std::string visual = (root_ / "visual.sh").string();
    const std::string editor = (root_ / "editor.sh").string();
    const std::string dir = root_.string() + "|";
    const std::string file = "Logic/Hero.lua|";
    enum Scite { kNone, kRuns, kWindowsProgram };
    const struct {
        Scite scite;
        std::string visual;  // empty: unset
        std::string editor;
        bool terminal;       // a terminal program on the PATH
        std::string marker;  // empty: nothing started
        std::vector<std::string> tried;
    } cases[] = {
        {kRuns, visual, editor, true, "scite|" + dir + file, {}},
        {kWindowsProgram, visual, editor, true, "visual|" + dir + file,
         {"tools/scite.exe: cannot run on this system"}},
        {kNone, "", editor, true, "terminal|" + dir + "-e|" + editor + "|" + file,
         {"tools/scite.exe: not in the data tree", "$VISUAL: not set"}},
        {kNone, "vim", "", true, "terminal|" + dir + "-e|vim|" + file, {"tools/scite.exe: not in the data tree"}},
        {kNone, (root_ / "none.sh").string(), editor, false, "",
         {"tools/scite.exe: not in the data tree", "$VISUAL (" + (root_ / "none.sh").string() + "): did not start",
          "$EDITOR (" + editor + "): no terminal program found (x-terminal-emulator, xterm, ...)"}},
        {kNone, "", "", true, "", {"tools/scite.exe: not in the data tree", "$VISUAL: not set", "$EDITOR: not set"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        fs::remove(root_ / "tools" / "scite.exe");
        if (c.scite == kRuns)
            MakeTool(root_ / "tools" / "scite.exe", "scite");
        if (c.scite == kWindowsProgram) {
            fs::create_directories(root_ / "tools");
            std::ofstream(root_ / "tools" / "scite.exe") << "MZ\x90";
            fs::permissions(root_ / "tools" / "scite.exe", fs::perms::owner_all);
        }
        PathResolver::instance().invalidate();
        ScopedEnv setVisual("VISUAL", c.visual.empty() ? nullptr : c.visual.c_str());
        ScopedEnv setEditor("EDITOR", c.editor.empty() ? nullptr : c.editor.c_str());
        const std::string path = c.terminal ? bin.string() : (root_ / "empty").string();
        ScopedEnv setPath("PATH", path.c_str());
        fs::current_path(root_);
        const TextEditorStart start = StartTextEditor("Logic/Hero.lua", "");
        EXPECT_EQ(start.started, !c.marker.empty());
        EXPECT_EQ(start.tried, c.tried);
        if (c.marker.empty())
            EXPECT_FALSE(fs::exists(root_ / "marker"));
        else
            EXPECT_EQ(WaitForMarker(root_), c.marker);
        fs::remove(root_ / "marker");
    }
}

TEST_F(ToolLauncherTest, AToolThatCannotStartIsReportedWithoutThePause)
{
    fs::create_directories(root_ / "tools");
    std::ofstream(root_ / "tools" / "Dlg.exe") << "MZ\x90";
    fs::permissions(root_ / "tools" / "Dlg.exe", fs::perms::owner_all);
    fs::current_path(root_);
    for (const char* commandLine : {"tools/dlg.exe Data/Text/a.txt", "tools/missing.exe"}) {
        SCOPED_TRACE(commandLine);
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_FALSE(LaunchTool(commandLine, ""));
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(900));
    }
}

// ---- Frames in a window ---------------------------------------------------------------

class QtPresenterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_platform_shell";
        static char* argv[] = {name, nullptr};
        // Never destroyed: Qt's teardown among the static objects at exit
        // would come after its platform is gone.
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }

    // The widget as Paint leaves it, over a background Paint must cover.
    QImage Painted()
    {
        QImage image(widget_.size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        presenter_.Paint(painter);
        return image;
    }

    QWidget widget_;
    QtPresenter presenter_{&widget_};
};

TEST_F(QtPresenterTest, FrameTakesWholeMultiplesOrLetterboxesCentred)
{
    const struct {
        QSize widget;
        QRect frame;
    } cases[] = {
        {{800, 600}, {0, 0, 800, 600}},      {{1920, 1080}, {560, 240, 800, 600}},
        {{1600, 1200}, {0, 0, 1600, 1200}},  {{2560, 1440}, {480, 120, 1600, 1200}},
        {{1601, 1201}, {0, 0, 1600, 1200}},  {{640, 480}, {0, 0, 640, 480}},
        {{1000, 500}, {167, 0, 666, 500}},   {{700, 1000}, {0, 237, 700, 525}},
    };
    ASSERT_TRUE(presenter_.Open(0, 800, 600, true));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widget.width() << "x" << c.widget.height());
        widget_.resize(c.widget);
        EXPECT_EQ(presenter_.FrameRect(), c.frame);
        EXPECT_EQ(presenter_.ClientWidth(), 800);
        EXPECT_EQ(presenter_.ClientHeight(), 600);
    }
}

TEST_F(QtPresenterTest, AChosenZoomCentresOrStartsTopLeft)
{
    const struct {
        double zoom;
        QSize widget;
        QRect frame;
    } cases[] = {
        {1, {1000, 700}, {100, 50, 800, 600}},  {1, {640, 480}, {0, 0, 800, 600}},
        {2, {1000, 700}, {0, 0, 1600, 1200}},   {0.5, {1000, 700}, {300, 200, 400, 300}},
        {0.75, {500, 800}, {0, 175, 600, 450}}, {0, {1000, 500}, {167, 0, 666, 500}},
    };
    ASSERT_TRUE(presenter_.Open(0, 800, 600, false));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom);
        presenter_.SetZoom(c.zoom);
        widget_.resize(c.widget);
        EXPECT_EQ(presenter_.FrameRect(), c.frame);
    }
}

TEST_F(QtPresenterTest, OpensOnlyOnAWidgetAndForgetsTheFrameOnClose)
{
    EXPECT_FALSE(QtPresenter(nullptr).Open(0, 800, 600, true));
    ASSERT_TRUE(presenter_.Open(0, 800, 600, false));
    presenter_.Close();
    EXPECT_EQ(presenter_.ClientWidth(), 0);
    EXPECT_EQ(presenter_.FrameRect(), QRect());
    widget_.resize(4, 4);
    EXPECT_EQ(Painted().pixel(2, 2), qRgb(0, 0, 0));
}

TEST_F(QtPresenterTest, PaintScalesPixelsWithoutBlendingOnBlack)
{
    const QRgb white = qRgb(255, 255, 255), red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
    const struct {
        bool is565;
        std::uint16_t pixels[6];  // 2 x 2, rows 3 apart; the third column is never shown
    } cases[] = {
        {true, {0xFFFF, 0xF800, 0x1234, 0x07E0, 0x001F, 0x1234}},
        {false, {0x7FFF, 0x7C00, 0x1234, 0x03E0, 0x001F, 0x1234}},
    };
    const QRgb expected[2][2] = {{white, red}, {green, blue}};
    widget_.resize(6, 5);  // 2x fits: 4 x 4 at (1, 0)
    for (const auto& c : cases) {
        SCOPED_TRACE(c.is565 ? "5-6-5" : "5-5-5");
        ASSERT_TRUE(presenter_.Open(0, 2, 2, true));
        presenter_.Present(c.pixels, 2, 2, 3, c.is565);
        const QImage image = Painted();
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
                const bool inFrame = x >= 1 && x < 5 && y < 4;
                EXPECT_EQ(image.pixel(x, y), inFrame ? expected[y / 2][(x - 1) / 2] : qRgb(0, 0, 0));
            }
        }
    }
}

TEST_F(QtPresenterTest, GammaRampChangesTheShownFrameNotTheBackBuffer)
{
    Presenter::GammaRamp inverted;
    for (int i = 0; i < 256; ++i)
        inverted[i] = static_cast<std::uint16_t>((255 - i) * 65535 / 255);
    const std::uint16_t pixels[] = {0xF800, 0x0000};  // red, black (5-6-5)
    widget_.resize(2, 1);
    ASSERT_TRUE(presenter_.Open(0, 2, 1, true));
    presenter_.SetGamma(inverted);
    presenter_.Present(pixels, 2, 1, 2, true);
    const QImage image = Painted();
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 255, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(pixels[0], 0xF800);
}

}  // namespace
