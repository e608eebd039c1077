#include "GSys/Input/GInput.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "GSys/Pictures/GDisplay.h"

namespace {

constexpr std::uint8_t kKeyUp = 0, kKeyPressed = 1, kKeyHeld = 2, kKeyReleased = 3;

bool IsKey(int virtualKey)
{
    return virtualKey >= 0 && virtualKey < GKeyboard::kKeys;
}

}  // namespace

GKeyboard& GKeyboard::Instance()
{
    static GKeyboard keyboard;
    return keyboard;
}

void GKeyboard::SetDown(int virtualKey, bool down)
{
    if (IsKey(virtualKey))
        down_[virtualKey] = down;
}

void GKeyboard::AddCharacter(char character, int repeat)
{
    if (GMouse::Instance().IsMinimised())
        return;
    const int room = kMaxCharacters - static_cast<int>(characters_.size());
    characters_.append(static_cast<std::size_t>(std::clamp(repeat, 0, room)), character);
}

bool GKeyboard::IsDown(int virtualKey) const
{
    return IsKey(virtualKey) && down_[virtualKey];
}

void GKeyboard::Update()
{
    // Down: 0 -> 1, anything else -> 2, so a key pressed again right after
    // its release shows no pressed step. Up: 1 or 2 -> 3, anything else -> 0.
    for (int key = 0; key < kKeys; ++key) {
        std::uint8_t& state = state_[key];
        if (down_[key])
            state = state == kKeyUp ? kKeyPressed : kKeyHeld;
        else
            state = state == kKeyPressed || state == kKeyHeld ? kKeyReleased : kKeyUp;
    }
}

void GKeyboard::ForgetPresses()
{
    characters_.clear();
    for (int key = 0; key < kKeys; ++key)
        state_[key] = down_[key] ? kKeyReleased : kKeyUp;
}

int GKeyboard::State(int virtualKey) const
{
    return IsKey(virtualKey) ? state_[virtualKey] : kKeyUp;
}

std::string GKeyboard::TakeCharacters()
{
    std::string taken = characters_.Str();
    characters_.clear();
    return taken;
}

void GKeyboard::Reset()
{
    *this = {};
}

void GKeyboard::ReleaseAll()
{
    down_.fill(false);
}

GMouse& GMouse::Instance()
{
    static GMouse mouse;
    return mouse;
}

void GMouse::Move(int x, int y)
{
    cursorX_ = x;
    cursorY_ = y;
    if (!minimised_) {
        x_ = x;
        y_ = y;
    }
}

void GMouse::Button(GMouseButton button, GButtonEvent event)
{
    static constexpr int kKeyOf[] = {kLeftKey, kMiddleKey, kRightKey};
    const int index = static_cast<int>(button);
    GKeyboard::Instance().SetDown(kKeyOf[index], event != GButtonEvent::Up);
    if (minimised_)
        return;
    states_[index] = event == GButtonEvent::Down ? kDown : event == GButtonEvent::Up ? kUp : kDoubleClick;
    if (event != GButtonEvent::Up) {
        pressX_ = cursorX_;
        pressY_ = cursorY_;
    }
}

void GMouse::SetClientOrigin(int screenX, int screenY)
{
    originX_ = screenX;
    originY_ = screenY;
}

void GMouse::SetCursorHook(std::function<void(int, int)> hook)
{
    cursorHook_ = std::move(hook);
}

void GMouse::Update()
{
    leftPressed_ = rightPressed_ = false;
    x_ = cursorX_;
    y_ = cursorY_;
    // Windowed, the client area is the back buffer's size; full-screen, the
    // back buffer is the screen. Either way the edges themselves still count.
    const GDisplay& display = GDisplay::Instance();
    const GBuffer16& client = display.BackBuffer();
    const bool inside = x_ >= 0 && y_ >= 0 && x_ <= client.width && y_ <= client.height;
    if ((display.windowed && !focused_) || !inside) {
        ClearButtons();
        return;
    }
    const GKeyboard& keys = GKeyboard::Instance();
    const bool left = keys.IsDown(kLeftKey), right = keys.IsDown(kRightKey);
    // The raw flags keep a button that stayed down through ForgetButtons from
    // counting as pressed again.
    leftPressed_ = left && !leftRaw_;
    rightPressed_ = right && !rightRaw_;
    leftRaw_ = left;
    rightRaw_ = right;
    leftReleased_ = leftDown_ && !left;
    rightReleased_ = rightDown_ && !right;
    leftDown_ = left;
    rightDown_ = right;
}

void GMouse::PostUpdate()
{
    int& left = states_[static_cast<int>(GMouseButton::Left)];
    if (left == kUp)
        left = kNone;
    else if (left == kDown || left == kDoubleClick)
        left = kHeld;
    previousX_ = x_;
    previousY_ = y_;
}

void GMouse::ReleaseButtons()
{
    for (const GMouseButton button : {GMouseButton::Left, GMouseButton::Middle, GMouseButton::Right}) {
        const int state = states_[static_cast<int>(button)];
        if (state == kDown || state == kDoubleClick || state == kHeld)
            Button(button, GButtonEvent::Up);
    }
}

void GMouse::ForgetButtons()
{
    ClearButtons();
}

void GMouse::SetPos(int x, int y)
{
    if (cursorHook_) {
        // Wide sums, so that no script position overflows.
        const auto screen = [](int origin, int at) {
            const long long sum = static_cast<long long>(origin) + at;
            return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(),
                                                          std::numeric_limits<int>::max()));
        };
        cursorHook_(screen(originX_, x), screen(originY_, y));
    }
    cursorX_ = x_ = x;
    cursorY_ = y_ = y;
}

void GMouse::Reset()
{
    *this = {};
}

void GMouse::ClearButtons()
{
    leftDown_ = rightDown_ = false;
    leftPressed_ = rightPressed_ = false;
}
