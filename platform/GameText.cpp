#include "platform/GameText.h"

#include "platform/Windows1250.h"

QString GameText_ToQt(std::string_view bytes)
{
    return QString::fromStdString(Windows1250_ToUtf8(bytes));
}

std::string GameText_FromQt(const QString& text)
{
    // Qt writes a lone surrogate as U+FFFD, which becomes "?" as well.
    const QByteArray utf8 = text.toUtf8();
    return Windows1250_FromUtf8({utf8.constData(), static_cast<std::size_t>(utf8.size())});
}
