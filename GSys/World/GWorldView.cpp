#include "GSys/World/GWorldView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "GSys/Core/GNumber.h"
#include "GSys/Input/GInput.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/World/GArea.h"
#include "GSys/World/GMap.h"

namespace GWorldView {
namespace {

constexpr int kControlKey = 17;
// Drawing offsets are kept within this, so that no screen position overflows.
constexpr int kMaxOffset = 1 << 30;
constexpr int kTipLength = 15;  // pixels from a point to its direction tip
constexpr std::uint32_t kCornerColour = 0x3232FA;  // 0x00BBGGRR: red 250, green 50, blue 50
constexpr std::uint32_t kTipColour = 0x32FA32;     // red 50, green 250, blue 50
constexpr std::uint32_t kIndexColour = 0x00FFFF;   // yellow

// A position on screen: a level position moved by the drawing offset,
// kept inside int whatever numbers the script gave.
struct Screen {
    int ox, oy;
    GCell operator()(std::int64_t x, std::int64_t y) const { return {Clamp(ox + x), Clamp(oy + y)}; }
    GCell operator()(const GAreaPoint& point) const { return (*this)(point.x, point.y); }
    // The point's direction tip: 15 pixels along its angle (0 up, pi/2 left).
    GCell Tip(const GAreaPoint& point) const
    {
        return (*this)(std::int64_t{point.x} - GSys_ToInt(kTipLength * std::sin(point.angle)),
                       std::int64_t{point.y} - GSys_ToInt(kTipLength * std::cos(point.angle)));
    }
    static int Clamp(std::int64_t value)
    {
        return static_cast<int>(
            std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
};

void Line(GDisplay& display, GCell from, GCell to, int penWidth, std::uint32_t colour)
{
    display.Line(from.x, from.y, to.x, to.y, penWidth, colour);
}

std::uint32_t Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return static_cast<std::uint32_t>(blue) << 16 | static_cast<std::uint32_t>(green) << 8 | red;
}

}  // namespace

void DrawMap(const GMap& map, int offsetX, int offsetY, int height)
{
    const int ox = std::clamp(offsetX, -kMaxOffset, kMaxOffset);
    const int oy = std::clamp(offsetY, -kMaxOffset, kMaxOffset);
    const std::int64_t z = height;
    GDisplay& display = GDisplay::Instance();
    if (!map.HasGrid() || !display.IsReady())
        return;
    constexpr int s = GMap::kCellSize;
    const int cx = ox + s / 2, cy = oy + s / 2;
    const int x0 = std::max(0, 2 - cx / s), x1 = std::min(map.Width(), (display.BackBuffer().width - cx) / s);
    const int y0 = std::max(0, 1 - cy / s), y1 = std::min(map.Height(), (display.BackBuffer().height - cy) / s);
    const PixelFormat& format = display.Format();
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const GMapColour colour = map.CellColour(map.Get(x, y));
            display.Box(cx + x * s, cy + y * s, s - 6, format.Pack(colour.red, colour.green, colour.blue));
        }
    }
    const auto centre = [&](GCell cell) { return GCell{cx + cell.x * s, cy + cell.y * s}; };
    for (const GMapWO* walker : map.Walkers()) {
        for (int i = 0; i < walker->PathLength(); ++i) {
            const GCell at = centre(walker->PathCell(i));
            display.Box(at.x, at.y, s - 5, format.Pack(180, 80, 80));
        }
        const GCell at = centre(walker->Position());
        display.Box(at.x, at.y, s - 5, format.Pack(220, 220, 80));
        display.Circle(at.x, at.y, walker->Radius(), 1, Rgb(220, 220, 80));
    }
    const GMouse& mouse = GMouse::Instance();
    const auto bottom = std::clamp<std::int64_t>(mouse.Y() + (100 - z) * 10, -kMaxOffset, kMaxOffset);
    display.Line(mouse.X(), mouse.Y(), mouse.X(), static_cast<int>(bottom), 1, Rgb(255, 255, 0));
}

void DrawArea(const GArea& area, int offsetX, int offsetY, std::uint32_t colour)
{
    const Screen screen{offsetX, offsetY};
    GDisplay& display = GDisplay::Instance();
    const GCell origin = screen(area.Origin());
    Line(display, origin, origin, 1, colour);
    Line(display, origin, screen.Tip(area.Origin()), 1, colour);
    const auto corners = area.Corners();
    for (std::size_t i = 0; i < corners.size(); ++i)
        Line(display, screen(corners[i]), screen(corners[(i + 1) % corners.size()]), 1, colour);
    const bool numbered = GKeyboard::Instance().IsDown(kControlKey);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const GCell at = screen(corners[i]);
        Line(display, at, at, 5, kCornerColour);
        if (numbered)
            display.ColourText(at.x, at.y, std::to_string(i), kIndexColour);
    }
    for (const GAreaPoint& corner : corners)
        Line(display, screen.Tip(corner), screen(corner), 1, kTipColour);
}

}  // namespace GWorldView
