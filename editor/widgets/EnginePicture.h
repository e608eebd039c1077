// A picture the engine draws for a window of the editor (a preview): the
// drawing goes into a buffer of its own, and the game's render target is
// given back afterwards.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <vector>

// Runs `draw` with `pixels` (width x height, the display's format) as the
// render target; answers them as a picture.
QImage EnginePicture_Draw(std::vector<std::uint16_t>& pixels, int width, int height,
                          const std::function<void()>& draw);
