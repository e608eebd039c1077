#include "platform/BufferPainter.h"

#include "platform/GameText.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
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

// Positions and sizes come from scripts as any int. Pens wider than this
// cover any picture already; text placed beyond kFar lies off every picture,
// and a circle whose radius reaches beyond it is no shape a script means, so
// nothing is asked of Qt for them. Lines are cut to the picture first.
constexpr int kWidestPen = 256;
constexpr double kFar = 1 << 24;

int PenWidth(int width)
{
    return std::clamp(width, 0, kWidestPen);
}

// The part of the segment inside the box (Liang-Barsky), false when none.
bool ClipSegment(QLineF& line, const QRectF& box)
{
    double t0 = 0, t1 = 1;
    const double dx = line.dx(), dy = line.dy();
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {line.x1() - box.left(), box.right() - line.x1(), line.y1() - box.top(), box.bottom() - line.y1()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF from = line.p1();
    line = QLineF(from + QPointF(dx, dy) * t0, from + QPointF(dx, dy) * t1);
    return true;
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
    if (std::abs(static_cast<double>(x)) > kFar || std::abs(static_cast<double>(y)) > kFar)
        return;
    painter_->setPen(FromColourRef(colour));
    painter_->drawText(x, y + QFontMetrics(painter_->font()).ascent(), Decode(text));
}

void BufferPainter::Line(int x1, int y1, int x2, int y2, int penWidth, std::uint32_t colour)
{
    const int pen = PenWidth(penWidth);
    QLineF line(x1, y1, x2, y2);
    const QRectF box = QRectF(image_->rect()).adjusted(-pen - 1, -pen - 1, pen + 1, pen + 1);
    if (!ClipSegment(line, box))
        return;
    // Back to whole pixels: the part inside the picture is where it was, and
    // the integer path rasterises it as before.
    painter_->setPen(QPen(FromColourRef(colour), pen));
    painter_->drawLine(line.toLine());
}

void BufferPainter::Circle(int x, int y, int radius, int penWidth, std::uint32_t colour)
{
    const int pen = PenWidth(penWidth);
    const double reach = std::abs(static_cast<double>(radius)) + pen + 1;
    const QRectF bounds(x - reach, y - reach, 2 * reach, 2 * reach);
    if (!bounds.intersects(QRectF(image_->rect())) || reach > kFar)
        return;
    painter_->setPen(QPen(FromColourRef(colour), pen));
    painter_->setBrush(Qt::NoBrush);
    painter_->drawEllipse(QPointF(x, y), static_cast<double>(radius), static_cast<double>(radius));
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
