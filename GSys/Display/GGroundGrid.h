// The ground grid of the game's debugging screens: lines 16 units apart on
// the ground plane as the game's camera sees it, over the clip rectangle.
#pragma once

class GDisplay;

namespace GGroundGrid {

void Draw(GDisplay& display);

}  // namespace GGroundGrid
