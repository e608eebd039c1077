#include "platform/KeyMap.h"

#include <Qt>
#include <algorithm>
#include <iterator>

namespace {

struct KeyCode {
    int qtKey;
    int virtualKey;
};

// Keys outside the contiguous digit, letter and function-key ranges. The
// shifted symbols of a US keyboard map to the key they are typed on, so a key
// released while Shift is held clears the code its press set.
constexpr KeyCode kKeys[] = {
    {Qt::Key_Backspace, 8},     {Qt::Key_Tab, 9},           {Qt::Key_Backtab, 9},
    {Qt::Key_Clear, 12},        {Qt::Key_Return, 13},       {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},        {Qt::Key_Control, 17},      {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},        {Qt::Key_CapsLock, 20},     {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},        {Qt::Key_PageUp, 33},       {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},          {Qt::Key_Home, 36},         {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},           {Qt::Key_Right, 39},        {Qt::Key_Down, 40},
    {Qt::Key_Print, 44},        {Qt::Key_Insert, 45},       {Qt::Key_Delete, 46},
    {Qt::Key_ParenRight, '0'},  {Qt::Key_Exclam, '1'},      {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},  {Qt::Key_Dollar, '4'},      {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'},   {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},   {Qt::Key_Meta, 91},         {Qt::Key_Super_L, 91},
    {Qt::Key_Super_R, 92},      {Qt::Key_Menu, 93},         {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},  {Qt::Key_Semicolon, 186},   {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},       {Qt::Key_Plus, 187},        {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},        {Qt::Key_Minus, 189},       {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190},      {Qt::Key_Greater, 190},     {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},    {Qt::Key_QuoteLeft, 192},   {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219}, {Qt::Key_BraceLeft, 219},   {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},         {Qt::Key_BracketRight, 221}, {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222},  {Qt::Key_QuoteDbl, 222},
};

}  // namespace

int KeyMap_VirtualKey(int qtKey)
{
    // Qt gives digits and capital letters their ASCII codes, as Windows does.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    const auto found = std::find_if(std::begin(kKeys), std::end(kKeys),
                                    [qtKey](const KeyCode& k) { return k.qtKey == qtKey; });
    return found == std::end(kKeys) ? 0 : found->virtualKey;
}

namespace {

// X key symbols of the right-hand modifiers.
constexpr std::uint32_t kShiftR = 0xFFE2, kControlR = 0xFFE4, kAltR = 0xFFEA, kAltGr = 0xFE03;

// The keypad's own codes with Num Lock on; without it the keypad sends the
// navigation keys, whose codes are the same as the main block's.
int KeypadCode(int qtKey)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 96 + (qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Plus: return 107;
    case Qt::Key_Minus: return 109;
    case Qt::Key_Period:
    case Qt::Key_Comma: return 110;
    case Qt::Key_Slash: return 111;
    default: return 0;
    }
}

}  // namespace

std::vector<int> KeyMap_VirtualKeys(int qtKey, bool keypad, std::uint32_t keysym)
{
    if (keypad)
        if (const int code = KeypadCode(qtKey))
            return {code};
    switch (qtKey) {
    case Qt::Key_Shift: return {16, keysym == kShiftR ? 161 : 160};
    case Qt::Key_Control: return {17, keysym == kControlR ? 163 : 162};
    case Qt::Key_Alt: return {18, keysym == kAltR ? 165 : 164};
    case Qt::Key_AltGr: return {17, 162, 18, 165};
    default: break;
    }
    if (keysym == kAltGr)
        return {17, 162, 18, 165};
    const int code = KeyMap_VirtualKey(qtKey);
    return code ? std::vector<int>{code} : std::vector<int>{};
}
