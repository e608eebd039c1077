// The game's text is Windows-1250 bytes (its texts are Polish). These turn a
// byte into its Unicode character and back, and whole texts into UTF-8 and
// back, for whatever shows or takes text outside the game.
#pragma once

#include <string>
#include <string_view>

char32_t Windows1250_ToUnicode(unsigned char byte);
// A character the code page cannot hold becomes "?".
char Windows1250_FromUnicode(char32_t character);

std::string Windows1250_ToUtf8(std::string_view bytes);
// A character the code page cannot hold, and each byte of a malformed
// sequence, becomes "?".
std::string Windows1250_FromUtf8(std::string_view utf8);
