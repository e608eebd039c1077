#include "platform/Windows1250.h"

#include <gtest/gtest.h>
#include <string>

TEST(Windows1250Test, PolishTextTravelsBothWaysAsUtf8)
{
    // "Zażółć gęślą jaźń" and the capitals, as the game's bytes.
    const std::string bytes = "Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1 \xa3\xa5\x8c\x8f\xaf\xca\xd1\xd3\xc6";
    EXPECT_EQ(Windows1250_ToUtf8(bytes), "Zażółć gęślą jaźń ŁĄŚŹŻĘŃÓĆ");
    EXPECT_EQ(Windows1250_FromUtf8("Zażółć gęślą jaźń ŁĄŚŹŻĘŃÓĆ"), bytes);
    // Every byte survives the round trip, the five unassigned ones too.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Windows1250_FromUtf8(Windows1250_ToUtf8(all)), all);
    EXPECT_EQ(Windows1250_ToUnicode(0x80), U'€');
    EXPECT_EQ(Windows1250_FromUnicode(U'ł'), '\xb3');
}

// Text from outside may be anything: what the code page cannot hold and
// every byte of a malformed sequence become "?", and the rest still arrives.
TEST(Windows1250Test, WhatTheCodePageCannotHoldBecomesAQuestionMark)
{
    const struct {
        const char* utf8;
        const char* bytes;
    } cases[] = {
        {"€ ✓ ß", "\x80 ? \xdf"},
        {"a😀b", "a?b"},                   // beyond the basic plane: one character, one mark
        {"a\xc3", "a?"},                   // cut off
        {"\xc3(", "?("},                   // a lead byte without its continuation
        {"\x80\xbf", "??"},                // stray continuation bytes
        {"\xc0\xaf", "??"},                // an overlong "/"
        {"\xe0\x80\xaf", "???"},           // the same, three bytes long
        {"\xed\xa0\x80x", "???x"},         // a surrogate
        {"\xf4\x90\x80\x80", "????"},      // beyond U+10FFFF
        {"\xff\xfe", "??"},                // bytes UTF-8 never uses
        {"\xc5\x82\xc3", "\xb3?"},         // "ł", then cut off
    };
    for (const auto& c : cases)
        EXPECT_EQ(Windows1250_FromUtf8(c.utf8), c.bytes) << c.utf8;
    EXPECT_EQ(Windows1250_FromUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}
