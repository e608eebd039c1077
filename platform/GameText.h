// The game's Windows-1250 text as Qt text and back, wherever the two meet
// (every editor widget, typed text going back into a statement).
#pragma once

#include <QString>
#include <string>
#include <string_view>

QString GameText_ToQt(std::string_view bytes);
// A character Windows-1250 cannot hold becomes "?".
std::string GameText_FromQt(const QString& text);
