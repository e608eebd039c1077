/*
 * Holds the software display's 16-bit back buffer, its depth buffer, the render target and the
 * clip rectangle. A target set by the scripts replaces the back buffer until the default is
 * restored, and that restores the clip that was in force before the first switch.
 */
#include "GSys/GDraw/GDisplay.h"

#include <algorithm>

// Sizes below 1 become 1, so both buffers always hold at least one pixel; the target and the clip
// start as the whole back buffer.
void GDisplay::Init(int width, int height, const PixelFormat& format, bool windowedMode)
{
    Release();
    width = std::max(width, 1);
    height = std::max(height, 1);
    backPixels_.assign(static_cast<std::size_t>(width) * height, 0);
    zbuffer_.assign(static_cast<std::size_t>(width) * height, 0);
    back_ = {backPixels_.data(), width, height, width};
    target_ = back_;
    format_ = format;
    clip_ = {0, 0, width, height};
    windowed = windowedMode;
}

void GDisplay::Release()
{
    backPixels_ = {};
    zbuffer_ = {};
    back_ = {};
    target_ = {};
    targetSet_ = false;
    clip_ = {};
}

void GDisplay::SetRenderTarget(const GBuffer16& target)
{
    if (!target.pixels)
        return;
    // Only the first switch away from the back buffer saves its clip, so moving from one surface
    // to another still returns to the back buffer's clip.
    if (!targetSet_)
        savedClip_ = clip_;
    targetSet_ = true;
    target_ = target;
    clip_ = {0, 0, target.width, target.height};
}

void GDisplay::SetDefaultRenderTarget()
{
    if (!targetSet_)
        return;
    targetSet_ = false;
    target_ = back_;
    clip_ = savedClip_;
}

// Clamped to the back buffer, whatever the target; a rectangle with right before left clears
// nothing.
void GDisplay::ClearZRect(GRect rect)
{
    rect.left = std::clamp(rect.left, 0, back_.width);
    rect.right = std::clamp(rect.right, 0, back_.width);
    rect.top = std::clamp(rect.top, 0, back_.height);
    rect.bottom = std::clamp(rect.bottom, 0, back_.height);
    for (int y = rect.top; y < rect.bottom; ++y)
        std::fill(ZRow(y) + rect.left, ZRow(y) + std::max(rect.left, rect.right), 0);
}

// Fills the current target, which may be a script's surface and not the back buffer.
void GDisplay::Clear()
{
    for (int y = 0; y < target_.height; ++y)
        std::fill_n(target_.Row(y), target_.width, clearColour);
}
