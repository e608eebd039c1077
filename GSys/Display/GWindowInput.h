// A window's input as the engine takes it: keys and buttons to the keyboard
// and the mouse, typed characters to the console and the scripts'
// character buffer.
#pragma once

#include "platform/InputSink.h"

class GWindowInput final : public InputSink {
public:
    // Game: the game window (the one scripts name with GMouse_SetHWND). Its
    // typed characters also fill GK_CharsBuf, none while it is minimised,
    // and its focus decides whether a windowed game sees the buttons.
    // LevelView: the editor's view of the game; its typed characters go to
    // the console alone and it has no say in the game window's focus.
    enum class Window { Game, LevelView };

    explicit GWindowInput(Window window) : window_(window) {}

    void SetKey(int virtualKey, bool down) override;
    void TypeCharacter(char character) override;
    void MoveCursor(int x, int y) override;
    void PressButton(Button button, ButtonEvent event) override;
    void SetFocused(bool focused) override;
    void ReleaseAll() override;

private:
    Window window_;
};
