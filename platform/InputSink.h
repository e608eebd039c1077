// A game window's input in the game's own terms: Windows virtual-key codes,
// characters in the game's code page, positions in the game's pixels. The
// engine takes it (GWindowInput); InputAdapter feeds it from Qt's events.
#pragma once

class InputSink {
public:
    enum class Button { Left, Middle, Right };
    enum class ButtonEvent { Down, Up, DoubleClick };

    virtual ~InputSink() = default;
    virtual void SetKey(int virtualKey, bool down) = 0;
    virtual void TypeCharacter(char character) = 0;
    virtual void MoveCursor(int x, int y) = 0;
    virtual void PressButton(Button button, ButtonEvent event) = 0;
    // The window gained or lost the keyboard.
    virtual void SetFocused(bool focused) = 0;
    // Every held key and button goes up.
    virtual void ReleaseAll() = 0;
};
