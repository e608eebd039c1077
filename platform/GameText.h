// The game's text is Windows-1250 bytes (its texts are Polish). These turn
// them into Qt text and back, wherever the two meet.
#pragma once

#include <QString>
#include <string>
#include <string_view>

QString GameText_ToQt(std::string_view bytes);
// A character Windows-1250 cannot hold becomes "?".
std::string GameText_FromQt(const QString& text);
