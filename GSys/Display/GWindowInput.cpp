#include "GSys/Display/GWindowInput.h"

#include "GSys/Display/GConsole.h"
#include "GSys/Input/GInput.h"

void GWindowInput::SetKey(int virtualKey, bool down)
{
    GKeyboard::Instance().SetDown(virtualKey, down);
}

void GWindowInput::TypeCharacter(char character)
{
    if (window_ == Window::Game) {
        if (GMouse::Instance().IsMinimised())
            return;
        GKeyboard::Instance().AddCharacter(character, 1);
    }
    // After the buffer: an open console takes the character and then
    // empties the buffer, so the game does not also act on it.
    GConsole::Instance().Character(static_cast<unsigned char>(character));
}

void GWindowInput::MoveCursor(int x, int y)
{
    GMouse::Instance().Move(x, y);
}

void GWindowInput::PressButton(Button button, ButtonEvent event)
{
    static constexpr GMouseButton kButtons[] = {GMouseButton::Left, GMouseButton::Middle, GMouseButton::Right};
    static constexpr GButtonEvent kEvents[] = {GButtonEvent::Down, GButtonEvent::Up, GButtonEvent::DoubleClick};
    GMouse::Instance().Button(kButtons[static_cast<int>(button)], kEvents[static_cast<int>(event)]);
}

void GWindowInput::SetFocused(bool focused)
{
    if (window_ == Window::Game)
        GMouse::Instance().SetFocus(focused);
}

void GWindowInput::ReleaseAll()
{
    GKeyboard::Instance().ReleaseAll();
    GMouse::Instance().ReleaseButtons();
}
