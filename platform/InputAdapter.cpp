#include "platform/InputAdapter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <utility>

#include "platform/GameText.h"
#include "platform/KeyMap.h"

namespace {

// The scripts' code of either Ctrl key.
constexpr int kVirtualControl = 17;

std::optional<InputSink::Button> ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return InputSink::Button::Left;
    case Qt::MiddleButton: return InputSink::Button::Middle;
    case Qt::RightButton: return InputSink::Button::Right;
    default: return std::nullopt;
    }
}

std::optional<InputSink::ButtonEvent> ButtonEventOf(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress: return InputSink::ButtonEvent::Down;
    case QEvent::MouseButtonRelease: return InputSink::ButtonEvent::Up;
    case QEvent::MouseButtonDblClick: return InputSink::ButtonEvent::DoubleClick;
    default: return std::nullopt;
    }
}

}  // namespace

InputAdapter::InputAdapter(InputSink& sink, ToGame toGame) : sink_(sink), toGame_(std::move(toGame)) {}

void InputAdapter::Key(const QKeyEvent& event)
{
    const bool press = event.type() == QEvent::KeyPress;
    // Auto-repeat types again (console, text) but keeps the key down: one pressed step per press.
    if (!event.isAutoRepeat())
        SetKeys(event, press);
    if (press)
        for (const char character : GameText_FromQt(event.text()))
            sink_.TypeCharacter(character);
}

void InputAdapter::SetKeys(const QKeyEvent& event, bool down)
{
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    for (const int code : KeyMap_VirtualKeys(event.key(), keypad, event.nativeVirtualKey()))
        sink_.SetKey(code, down);
}

void InputAdapter::Mouse(const QMouseEvent& event)
{
    if (const std::optional<QPoint> at = toGame_(event.position()))
        sink_.MoveCursor(at->x(), at->y());
    // Ctrl as the mouse saw it (Ctrl+click): the window may not have had the
    // keyboard when Ctrl went down.
    sink_.SetKey(kVirtualControl, event.modifiers() & Qt::ControlModifier);
    const std::optional<InputSink::Button> button = ButtonOf(event.button());
    const std::optional<InputSink::ButtonEvent> kind = ButtonEventOf(event.type());
    if (button && kind)
        sink_.PressButton(*button, *kind);
}

void InputAdapter::FocusIn()
{
    sink_.SetFocused(true);
}

void InputAdapter::FocusOut()
{
    sink_.SetFocused(false);
    Release();
}

void InputAdapter::Release()
{
    // Without this, a key held during a switch (Alt of Alt+Tab) would stay
    // down in the game: its release goes to another window.
    sink_.ReleaseAll();
}

int InputAdapter::WheelDirection(const QWheelEvent& event)
{
    const int turn = event.angleDelta().y();
    return (turn > 0) - (turn < 0);
}
