// The world's views for the game's debugging screens, drawn on the back
// buffer: the walk map with its walkers, and an area's outline. Offsets are
// in screen pixels; whatever numbers a script gives, no position overflows.
#pragma once

#include <cstdint>

class GArea;
class GMap;

namespace GWorldView {

// The cells on screen as small squares in their colours, each walker's path,
// cell and radius, and a marker under the mouse for the height `height`.
void DrawMap(const GMap& map, int offsetX, int offsetY, int height);
// The origin with its direction, the outline, the corners (numbered while
// Ctrl is held) and each corner's direction, in `colour` (0x00BBGGRR).
void DrawArea(const GArea& area, int offsetX, int offsetY, std::uint32_t colour);

}  // namespace GWorldView
