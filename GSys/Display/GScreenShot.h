// Captures of the render target.
#pragma once

#include <string>

namespace GScreenShot {

// Writes the first "buf_%04d.bmp" that does not exist yet; answers its name,
// empty when nothing was written.
std::string Save();
// Scaled to the size, as a BMP, or a PNG for a path ending in ".png".
bool SaveScaled(int width, int height, const char* path);

}  // namespace GScreenShot
