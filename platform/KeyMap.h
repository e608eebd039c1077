// Qt's keys as the Windows virtual-key codes the game's scripts use
// (Tab 9, Enter 13, Shift 16, Ctrl 17, Alt 18, Escape 27, Space 32, arrows
// 37-40, digits 48-57, letters 65-90, F1-F12 112-123, ...).
#pragma once

// 0 for a key without a code.
int KeyMap_VirtualKey(int qtKey);
