// The speech language chosen in "cfg.ini": the active speech pack is always
// "speech.kre"; the other language waits beside it under its own suffix
// ("speech_de.kre" or "speech_en.kre").
#pragma once

#include <string>

// The number on the first line holding "English", read as "word = number":
// 1 English, 0 German; -1 when the file, the line or the number is missing.
int SpeechLanguage_Read(const std::string& cfgFile = "cfg.ini");

// Swaps the speech packs so that the chosen language is "speech.kre"; any
// other value changes nothing. A rename that fails is skipped.
void SpeechLanguage_Apply(int language);
