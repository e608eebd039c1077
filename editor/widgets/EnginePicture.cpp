#include "editor/widgets/EnginePicture.h"

#include "GSys/Pictures/GDisplay.h"

QImage EnginePicture_Draw(std::vector<std::uint16_t>& pixels, int width, int height,
                          const std::function<void()>& draw)
{
    GDisplay& display = GDisplay::Instance();
    const PixelFormat& format = display.Format();
    const GBuffer16 previous = display.Target();
    const bool onBackBuffer = previous.pixels == display.BackBuffer().pixels;
    display.SetRenderTarget(GBuffer16{pixels.data(), width, height, width});
    draw();
    if (onBackBuffer || !previous.pixels)
        display.SetDefaultRenderTarget();
    else
        display.SetRenderTarget(previous);
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint16_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
            row[x] = qRgb(format.Red(pixel), format.Green(pixel), format.Blue(pixel));
        }
    }
    return picture;
}
