#include "GSys/Display/GScreenShot.h"

#include "GSys/Core/GError.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Pictures/GSurface.h"
#include "platform/BufferPainter.h"
#include "platform/PathResolver.h"

std::string GScreenShot::Save()
{
    const GDisplay& display = GDisplay::Instance();
    if (!display.IsReady())
        return {};
    for (int n = 0; n <= 9999; ++n) {
        std::string name = GSys_Format("buf_%04d.bmp", n);
        if (PathResolver::instance().find(name))
            continue;
        GSurface capture;
        capture.CaptureFrom(display.Target());
        return capture.SaveBMP(name.c_str()) ? name : std::string();
    }
    return {};
}

namespace {

constexpr int kMaxCaptureSide = 4096;

}  // namespace

bool GScreenShot::SaveScaled(int width, int height, const char* path)
{
    const GDisplay& display = GDisplay::Instance();
    if (!display.IsReady())
        return false;
    // Captures are thumbnails and screenshots: at most 4096 pixels a side,
    // which no screen exceeds; larger ones would take seconds and hundreds of
    // megabytes to write.
    GSurface capture;
    capture.CaptureFrom(display.Target());
    if (width > kMaxCaptureSide || height > kMaxCaptureSide || !capture.Resize(width, height)) {
        GSys_Error("GD_SaveScreenEx: a picture of %d x %d cannot be made", width, height);
        return false;
    }
    const std::string name = path;
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
        const std::string real = PathResolver::instance().forWrite(path).string();
        std::string reason;
        if (SavePng(capture.Pixels(), capture.Width(), capture.Height(), capture.Width(), display.Format().Is565(),
                    real.c_str(), &reason))
            return true;
        GSys_WriteError("GD_SaveScreenEx: cannot write %s", reason.c_str());
        return false;
    }
    return capture.SaveBMP(path);
}
