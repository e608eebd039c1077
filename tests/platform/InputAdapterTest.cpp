#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "GSys/Display/GConsole.h"
#include "GSys/Display/GWindowInput.h"
#include "GSys/Input/GInput.h"
#include "platform/InputAdapter.h"

namespace {

using Event = std::function<void(InputAdapter&)>;
constexpr int kNone = GMouse::kNone, kDown = GMouse::kDown, kDouble = GMouse::kDoubleClick, kUp = GMouse::kUp;

// The window shows the game's frame at half size from widget pixel (10, 20)
// to (410, 320); off it there is no game position.
std::optional<QPoint> HalfSizeFrame(QPointF at)
{
    if (at.x() < 10 || at.y() < 20 || at.x() >= 410 || at.y() >= 320)
        return std::nullopt;
    return QPoint(static_cast<int>((at.x() - 10) * 2), static_cast<int>((at.y() - 20) * 2));
}

Event Press(Qt::Key key, const QString& text = {}, bool repeat = false,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier, quint32 keysym = 0)
{
    return [=](InputAdapter& input) {
        input.Key(QKeyEvent(QEvent::KeyPress, key, modifiers, 0, keysym, 0, text, repeat));
    };
}

Event Release(Qt::Key key, bool repeat = false, quint32 keysym = 0)
{
    return [=](InputAdapter& input) {
        input.Key(QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, 0, keysym, 0, {}, repeat));
    };
}

Event Mouse(QEvent::Type type, Qt::MouseButton button, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return [=](InputAdapter& input) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        input.Mouse(QMouseEvent(type, at, at, button, held, modifiers));
    };
}

Event FocusOut()
{
    return [](InputAdapter& input) { input.FocusOut(); };
}

std::vector<int> KeysDown()
{
    std::vector<int> down;
    for (int key = 0; key < GKeyboard::kKeys; ++key)
        if (GKeyboard::Instance().IsDown(key))
            down.push_back(key);
    return down;
}

std::array<int, 3> ButtonStates()
{
    const GMouse& mouse = GMouse::Instance();
    return {mouse.State(GMouseButton::Left), mouse.State(GMouseButton::Middle), mouse.State(GMouseButton::Right)};
}

class InputAdapterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_input_adapter";
        static char* argv[] = {name, nullptr};
        // Never destroyed: Qt's teardown among the static objects at exit
        // would come after its platform is gone.
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        (void)app;
    }
    void SetUp() override { ResetInput(); }
    void TearDown() override { ResetInput(); }

    static void ResetInput()
    {
        GKeyboard::Instance().Reset();
        GMouse::Instance().Reset();
        GConsole::Instance().Reset();
    }

    // Opens the game's console as its Tab would.
    static void OpenConsole()
    {
        GKeyboard::Instance().SetDown(9, true);
        GKeyboard::Instance().Update();
        GConsole::Instance().Update();
        GKeyboard::Instance().SetDown(9, false);
        ASSERT_TRUE(GConsole::Instance().IsEnabled());
    }
};

TEST_F(InputAdapterTest, QtEventsBecomeTheGamesKeysCharactersCursorAndButtons)
{
    const QPointF inFrame(110, 70);  // game pixel (200, 100)
    const QPointF offFrame(5, 5);
    const struct {
        const char* name;
        std::vector<Event> events;
        std::vector<int> down;  // virtual keys down afterwards; 1 left, 2 right, 4 middle button
        std::string typed;      // the scripts' character buffer
        QPoint cursor;
        std::array<int, 3> buttons;  // left, middle, right
        GWindowInput::Window window = GWindowInput::Window::Game;
        bool minimised = false;
    } cases[] = {
        {"a key held", {Press(Qt::Key_A, "a")}, {'A'}, "a", {}, {}},
        {"a key pressed and released", {Press(Qt::Key_A, "a"), Release(Qt::Key_A)}, {}, "a", {}, {}},
        // X11 repeats a held key as a release and a press, both marked.
        {"auto-repeat types again but keeps the key down",
         {Press(Qt::Key_A, "a"), Release(Qt::Key_A, true), Press(Qt::Key_A, "a", true), Release(Qt::Key_A, true)},
         {'A'}, "aa", {}, {}},
        {"the real release after auto-repeat",
         {Press(Qt::Key_A, "a"), Release(Qt::Key_A, true), Press(Qt::Key_A, "a", true), Release(Qt::Key_A)},
         {}, "aa", {}, {}},
        {"right Shift sets the shared and the side's code", {Press(Qt::Key_Shift, {}, false, Qt::ShiftModifier, 0xFFE2)},
         {16, 161}, "", {}, {}},
        {"Shift released", {Press(Qt::Key_Shift, {}, false, {}, 0xFFE2), Release(Qt::Key_Shift, false, 0xFFE2)},
         {}, "", {}, {}},
        {"keypad digit", {Press(Qt::Key_5, "5", false, Qt::KeypadModifier)}, {101}, "5", {}, {}},
        {"typed text in the game's code page", {Press(Qt::Key_Eacute, QString::fromUtf8("é"))}, {}, "\xE9", {}, {}},
        {"Enter types its control character", {Press(Qt::Key_Return, "\r")}, {13}, "\r", {}, {}},
        {"left button down, through the frame's scale", {Mouse(QEvent::MouseButtonPress, Qt::LeftButton, inFrame)},
         {1}, "", {200, 100}, {kDown, kNone, kNone}},
        {"left click",
         {Mouse(QEvent::MouseButtonPress, Qt::LeftButton, inFrame),
          Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, inFrame)},
         {}, "", {200, 100}, {kUp, kNone, kNone}},
        {"double click",
         {Mouse(QEvent::MouseButtonPress, Qt::LeftButton, inFrame),
          Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, inFrame),
          Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, inFrame)},
         {1}, "", {200, 100}, {kDouble, kNone, kNone}},
        {"right and middle buttons",
         {Mouse(QEvent::MouseButtonPress, Qt::RightButton, {12, 22}),
          Mouse(QEvent::MouseButtonPress, Qt::MiddleButton, {409, 319})},
         {2, 4}, "", {798, 598}, {kNone, kDown, kDown}},
        {"a move off the frame keeps the cursor",
         {Mouse(QEvent::MouseMove, Qt::NoButton, inFrame), Mouse(QEvent::MouseMove, Qt::NoButton, offFrame)},
         {}, "", {200, 100}, {}},
        {"a button off the frame still counts", {Mouse(QEvent::MouseButtonPress, Qt::LeftButton, offFrame)},
         {1}, "", {}, {kDown, kNone, kNone}},
        {"a button the game does not know", {Mouse(QEvent::MouseButtonPress, Qt::BackButton, inFrame)},
         {}, "", {200, 100}, {}},
        {"Ctrl as the mouse saw it", {Mouse(QEvent::MouseMove, Qt::NoButton, inFrame, Qt::ControlModifier)},
         {17}, "", {200, 100}, {}},
        {"Ctrl released while another widget had the keyboard",
         {Mouse(QEvent::MouseMove, Qt::NoButton, inFrame, Qt::ControlModifier),
          Mouse(QEvent::MouseMove, Qt::NoButton, inFrame)},
         {}, "", {200, 100}, {}},
        {"focus lost releases keys and buttons",
         {Press(Qt::Key_Alt, {}, false, Qt::AltModifier), Press(Qt::Key_A, "a", false, Qt::AltModifier),
          Mouse(QEvent::MouseButtonPress, Qt::LeftButton, inFrame),
          Mouse(QEvent::MouseButtonPress, Qt::RightButton, inFrame), FocusOut()},
         {}, "a", {200, 100}, {kUp, kNone, kUp}},
        {"the level view types for the console alone", {Press(Qt::Key_A, "a")}, {'A'}, "", {}, {},
         GWindowInput::Window::LevelView},
        {"a minimised game window types nothing", {Press(Qt::Key_A, "a")}, {'A'}, "", {}, {},
         GWindowInput::Window::Game, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetInput();
        GMouse::Instance().SetMinimised(c.minimised);
        GWindowInput game(c.window);
        InputAdapter input(game, HalfSizeFrame);
        for (const Event& event : c.events)
            event(input);
        EXPECT_EQ(KeysDown(), c.down);
        EXPECT_EQ(GKeyboard::Instance().TakeCharacters(), c.typed);
        EXPECT_EQ(QPoint(GMouse::Instance().X(), GMouse::Instance().Y()), c.cursor);
        EXPECT_EQ(ButtonStates(), c.buttons);
    }
}

// Scripts read one pressed step (GK_Key 1) per physical press, however long
// the key is held, and the key reads released once focus leaves.
TEST_F(InputAdapterTest, AutoRepeatShowsNoSecondPressedStep)
{
    GWindowInput game(GWindowInput::Window::Game);
    InputAdapter input(game, HalfSizeFrame);
    GKeyboard& keys = GKeyboard::Instance();
    std::vector<int> states;
    Press(Qt::Key_Left)(input);
    for (int repeat = 0; repeat < 3; ++repeat) {
        keys.Update();
        states.push_back(keys.State(37));
        Release(Qt::Key_Left, true)(input);
        keys.Update();
        states.push_back(keys.State(37));
        Press(Qt::Key_Left, {}, true)(input);
    }
    input.FocusOut();
    keys.Update();
    states.push_back(keys.State(37));
    EXPECT_EQ(states, (std::vector<int>{1, 2, 2, 2, 2, 2, 3}));
}

TEST_F(InputAdapterTest, TypedTextReachesAnOpenConsoleFromEitherWindow)
{
    const struct {
        const char* name;
        GWindowInput::Window window;
        bool minimised;
        const char* line;
    } cases[] = {
        {"game window", GWindowInput::Window::Game, false, "ab"},
        {"level view", GWindowInput::Window::LevelView, false, "ab"},
        {"minimised game window", GWindowInput::Window::Game, true, ""},
        // The level view types while the hidden game window stays minimised.
        {"level view, game window minimised", GWindowInput::Window::LevelView, true, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetInput();
        OpenConsole();
        GMouse::Instance().SetMinimised(c.minimised);
        GWindowInput game(c.window);
        InputAdapter input(game, HalfSizeFrame);
        Press(Qt::Key_A, "a")(input);
        Press(Qt::Key_B, "b", true)(input);
        const GConsole& console = GConsole::Instance();
        EXPECT_EQ(console.Line(console.Current()).Str(), c.line);
        // The console took the typing: the game does not act on it too.
        EXPECT_EQ(GKeyboard::Instance().TakeCharacters(), "");
    }
}

TEST_F(InputAdapterTest, TheWheelTellsItsDirectionAndTheGameNothing)
{
    const struct {
        const char* name;
        QPoint angle;
        int direction;
    } cases[] = {
        {"up", {0, 120}, 1},
        {"down", {0, -120}, -1},
        {"a fine step down", {0, -8}, -1},
        {"sideways", {120, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QWheelEvent wheel({110, 70}, {110, 70}, {}, c.angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                                false);
        EXPECT_EQ(InputAdapter::WheelDirection(wheel), c.direction);
    }
}

}  // namespace
