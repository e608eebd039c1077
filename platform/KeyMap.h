// Qt's keys as the Windows virtual-key codes the game's scripts use
// (Tab 9, Enter 13, Shift 16, Ctrl 17, Alt 18, Escape 27, Space 32, arrows
// 37-40, digits 48-57, letters 65-90, F1-F12 112-123, ...).
#pragma once

#include <cstdint>
#include <vector>

// 0 for a key without a code.
int KeyMap_VirtualKey(int qtKey);

// Every code a key event sets, as Windows reports them: keypad keys (with
// Num Lock) their own codes 96-111; a left or right Shift, Control or Alt
// both its shared code (16-18) and its side's (160-165); AltGr the right Alt
// with the left Control. keysym is the X key symbol of the event (0 when
// unknown: the side is then taken to be the left).
std::vector<int> KeyMap_VirtualKeys(int qtKey, bool keypad, std::uint32_t keysym);
