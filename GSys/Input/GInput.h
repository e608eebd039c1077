// The keyboard and the mouse as scripts see them: a snapshot taken once a
// frame by GK_Update and GMouse_Update and read until the next one.
//
// Nothing here polls the system. The host of the game window (the window
// GMouse_SetHWND names) reports that window's events through the feed
// functions marked "host:"; tests call them the same way. Keys are Windows
// virtual-key codes 0..255 (Tab 9, Enter 13, Shift 16, Escape 27, arrows
// 37..40, ...), the codes the game's scripts use. Everything runs on the
// window's thread.
#pragma once

#include "GSys/Core/GMem.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class GKeyboard {
public:
    static constexpr int kKeys = 256;
    static constexpr int kMaxCharacters = 1000;

    static GKeyboard& Instance();

    // host: a key went down or up; codes outside 0..255 are ignored.
    void SetDown(int virtualKey, bool down);
    // host: a typed character, `repeat` times; dropped while the game window
    // is minimised, and beyond kMaxCharacters waiting characters.
    void AddCharacter(char character, int repeat);

    // Physical state now.
    bool IsDown(int virtualKey) const;
    // Advances every key's state from its physical state.
    void Update();
    // Empties the character buffer; keys down now read 3 (released), all
    // others 0, so the frame does not react to keys it has already handled.
    void ForgetPresses();
    // 0 up, 1 pressed, 2 held, 3 released; 0 outside 0..255.
    int State(int virtualKey) const;
    // The characters typed since the last call.
    std::string TakeCharacters();

    // Back to the start state: nothing down, nothing typed.
    void Reset();
    // host: the window lost the keys (focus gone, hidden): every key is up,
    // so none stays down without its release ever arriving.
    void ReleaseAll();

private:
    std::array<bool, kKeys> down_{};
    std::array<std::uint8_t, kKeys> state_{};
    GString characters_;
};

enum class GMouseButton { Left, Middle, Right };
enum class GButtonEvent { Down, Up, DoubleClick };

class GMouse {
public:
    // Message-driven button states (State).
    static constexpr int kNone = 0, kDown = 1, kDoubleClick = 2, kHeld = 3, kUp = 4;
    // Virtual-key codes under which the keyboard also reports the buttons.
    static constexpr int kLeftKey = 1, kRightKey = 2, kMiddleKey = 4;

    static GMouse& Instance();

    // host: the cursor moved to (x, y) in pixels of the client area (the back
    // buffer's pixels). While the window is minimised only the cursor moves,
    // the position scripts read stays.
    void Move(int x, int y);
    // host: a button message. The physical state always follows; the
    // message-driven state only while the window is not minimised.
    void Button(GMouseButton button, GButtonEvent event);
    // host: every button held goes up, as when the window loses the mouse.
    void ReleaseButtons();
    // host: the game window's keyboard focus, minimised state and the screen
    // position of its client area's top left corner.
    void SetFocus(bool focused) { focused_ = focused; }
    void SetMinimised(bool minimised) { minimised_ = minimised; }
    void SetClientOrigin(int screenX, int screenY);
    // host: moves the system cursor to a screen position (GMouse_SetPos).
    void SetCursorHook(std::function<void(int screenX, int screenY)> hook);

    bool IsMinimised() const { return minimised_; }
    // The game window; the host feeds the events of this window.
    std::uintptr_t Window() const { return window_; }
    void SetWindow(std::uintptr_t window) { window_ = window; }

    // Takes the snapshot: position, and the buttons while the cursor is on
    // the client area (edges included) and, in a windowed display, the
    // window has the focus.
    void Update();
    // End of a frame: a left-button down or double click becomes held, an
    // up becomes none; the position is kept as the previous one.
    void PostUpdate();
    // Forgets the buttons' down and pressed flags.
    void ForgetButtons();
    // Moves the cursor to (x, y) of the client area and takes it as the position.
    void SetPos(int x, int y);

    int X() const { return x_; }
    int Y() const { return y_; }
    int PreviousX() const { return previousX_; }
    int PreviousY() const { return previousY_; }
    // Where the cursor was when a button last went down, as the button's
    // message came: a quick press and drag still grabs what was under the
    // press, though the snapshot's position is a frame later.
    int PressX() const { return pressX_; }
    int PressY() const { return pressY_; }
    // Of the snapshot, each as 2 right (wins over left), 1 left, 0 none:
    // the button that went down, is down, went up.
    int WentDown() const { return Code(leftPressed_, rightPressed_); }
    int Held() const { return Code(leftDown_, rightDown_); }
    int WentUp() const { return Code(leftReleased_, rightReleased_); }
    // kNone .. kUp.
    int State(GMouseButton button) const { return states_[static_cast<int>(button)]; }

    // Back to the start state, hooks included.
    void Reset();

private:
    static int Code(bool left, bool right) { return right ? 2 : left ? 1 : 0; }
    void ClearButtons();

    std::function<void(int, int)> cursorHook_;
    std::uintptr_t window_ = 0;
    bool focused_ = false;
    bool minimised_ = false;
    int originX_ = 0, originY_ = 0;
    int cursorX_ = 0, cursorY_ = 0;  // the physical cursor, client pixels
    int x_ = 0, y_ = 0;
    int previousX_ = 0, previousY_ = 0;
    int pressX_ = 0, pressY_ = 0;
    bool leftDown_ = false, rightDown_ = false;
    bool leftPressed_ = false, rightPressed_ = false;
    bool leftReleased_ = false, rightReleased_ = false;
    bool leftRaw_ = false, rightRaw_ = false;
    std::array<int, 3> states_{};
};
