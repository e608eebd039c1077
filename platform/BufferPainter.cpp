#include "platform/BufferPainter.h"

#include "platform/GameText.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <cstdlib>

namespace {

// Fonts need a GUI application; a program without one (the script runner,
// tests) gets one that draws off screen.
void EnsureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "KRE_Edit";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
}

const QFont& TextFont()
{
    EnsureGuiApplication();
    static const QFont font = [] {
        QFont f("DejaVu Sans");
        f.setPixelSize(13);
        // Smoothed: Qt's path for unsmoothed text into 16-bit pictures also
        // writes a stray copy of the glyphs half a row further on.
        f.setStyleStrategy(QFont::PreferAntialias);
        return f;
    }();
    return font;
}

QColor FromColourRef(std::uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                  static_cast<int>(colour >> 16 & 0xFF));
}

QString Decode(std::string_view text)
{
    return GameText_ToQt(text);
}

}  // namespace

BufferPainter::BufferPainter(std::uint16_t* pixels, int width, int height, int pitch, bool is565)
{
    const QFont& font = TextFont();
    image_ = std::make_unique<QImage>(reinterpret_cast<uchar*>(pixels), width, height, pitch * 2,
                                      is565 ? QImage::Format_RGB16 : QImage::Format_RGB555);
    painter_ = std::make_unique<QPainter>(image_.get());
    painter_->setFont(font);
    painter_->setBackgroundMode(Qt::TransparentMode);
}

BufferPainter::~BufferPainter()
{
    painter_->end();
}

void BufferPainter::Text(int x, int y, std::string_view text, std::uint32_t colour)
{
    painter_->setPen(FromColourRef(colour));
    painter_->drawText(x, y + QFontMetrics(painter_->font()).ascent(), Decode(text));
}

void BufferPainter::Line(int x1, int y1, int x2, int y2, int penWidth, std::uint32_t colour)
{
    painter_->setPen(QPen(FromColourRef(colour), penWidth));
    painter_->drawLine(x1, y1, x2, y2);
}

void BufferPainter::Circle(int x, int y, int radius, int penWidth, std::uint32_t colour)
{
    painter_->setPen(QPen(FromColourRef(colour), penWidth));
    painter_->setBrush(Qt::NoBrush);
    painter_->drawEllipse(QPoint(x, y), radius, radius);
}

std::pair<int, int> BufferPainter::TextExtent(std::string_view text)
{
    const QFontMetrics metrics(TextFont());
    return {metrics.horizontalAdvance(Decode(text)), metrics.height()};
}

bool SavePng(const std::uint16_t* pixels, int width, int height, int pitch, bool is565, const char* path)
{
    const QImage image(reinterpret_cast<const uchar*>(pixels), width, height, pitch * 2,
                       is565 ? QImage::Format_RGB16 : QImage::Format_RGB555);
    return image.save(QString::fromLocal8Bit(path), "PNG");
}
