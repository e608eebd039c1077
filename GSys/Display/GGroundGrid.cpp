#include "GSys/Display/GGroundGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "GSys/Core/GMem.h"
#include "GSys/Pictures/GDisplay.h"

namespace {

// The ground plane seen by the game's camera: turned 0.785394 rad about
// the vertical axis, then tilted by -0.610862 rad.
void GridPoint(double gx, double gz, int& sx, int& sy)
{
    const double turn = 0.785394, tilt = -0.610862;
    const double x = gx * std::cos(turn) - gz * std::sin(turn);
    const double z = gx * std::sin(turn) + gz * std::cos(turn);
    sx = static_cast<int>(x);
    sy = static_cast<int>(-z * std::sin(tilt));
}

}  // namespace

void GGroundGrid::Draw(GDisplay& display)
{
    const GRect& clip = display.Clip();
    const int farX = clip.right + 200, farZ = clip.bottom;
    constexpr std::uint32_t kGridColour = 200 + 200 * 256 + 100 * 65536;
    GVector<GSegment> lines;
    for (int g = -500; g <= std::max(farX, farZ); g += 16) {
        GSegment line;
        if (g <= farX) {
            GridPoint(g, -500, line.x1, line.y1);
            GridPoint(g, farZ, line.x2, line.y2);
            lines.push_back(line);
        }
        if (g <= farZ) {
            GridPoint(-500, g, line.x1, line.y1);
            GridPoint(farX, g, line.x2, line.y2);
            lines.push_back(line);
        }
    }
    display.Lines(lines, 1, kGridColour);
}
