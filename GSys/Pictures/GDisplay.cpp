#include "GSys/Pictures/GDisplay.h"
#include "GSys/Core/GMem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GSys/Core/GClock.h"
#include "GSys/Core/GError.h"
#include "GSys/Core/GException.h"
#include "GSys/Core/GNumber.h"
#include "GSys/Pictures/GSpan.h"
#include "platform/BufferPainter.h"
#include "platform/Presenter.h"

namespace {

HeadlessPresenter& Headless()
{
    static HeadlessPresenter presenter;
    return presenter;
}

}  // namespace

void GDisplay::SetPresenter(Presenter* presenter)
{
    presenter_ = presenter;
}

Presenter& GDisplay::GetPresenter() const
{
    return presenter_ ? *presenter_ : Headless();
}

void GDisplay::Init(int width, int height, const PixelFormat& format, bool windowedMode, std::uintptr_t window)
{
    Release();
    width = std::max(width, 1);
    height = std::max(height, 1);
    // A size no screen has is a display mode that cannot be set, refused
    // before the presenter or the buffers are asked for it.
    if (width > kMaxSide || height > kMaxSide || std::int64_t{width} * height > kMaxPixels)
        throw Exception("SetDisplayMode FAILED");
    if (!GetPresenter().Open(window, width, height, !windowedMode))
        throw Exception("DirectDrawCreateEx FAILED");
    backPixels_.assign(static_cast<std::size_t>(width) * height, 0);
    zbuffer_.assign(static_cast<std::size_t>(width) * height, 0);
    back_ = {backPixels_.data(), width, height, width};
    target_ = back_;
    format_ = format;
    clip_ = {0, 0, width, height};
    windowed = windowedMode;
    window_ = window;
    SetGamma(gamma_);
}

void GDisplay::Release()
{
    if (IsReady())
        GetPresenter().Close();
    backPixels_ = {};
    zbuffer_ = {};
    back_ = {};
    target_ = {};
    targetSet_ = false;
    clip_ = {};
}

void GDisplay::Flip()
{
    if (!IsReady())
        return;
    GetPresenter().Present(back_.pixels, back_.width, back_.height, back_.pitch, format_.Is565());
    ++flips_;
}

void GDisplay::SetGamma(float gamma)
{
    // Not a number: no ramp can be made of it, the last one stays.
    if (std::isnan(gamma))
        return;
    gamma_ = std::max(gamma, 0.0f);
    Presenter::GammaRamp ramp;
    for (int i = 0; i < 256; ++i)
        ramp[i] = static_cast<std::uint16_t>(std::pow(i / 255.0, 1.0 / gamma_) * 65535.0);
    GetPresenter().SetGamma(ramp);
}

void GDisplay::OnSize()
{
    const Presenter& presenter = GetPresenter();
    if (windowed && presenter.ClientWidth() > 0 && presenter.ClientHeight() > 0)
        Init(presenter.ClientWidth(), presenter.ClientHeight(), format_, true, window_);
}

void GDisplay::ShowStats()
{
    if (!IsReady())
        return;
    ++statFrames_;
    const float now = static_cast<float>(clock_ ? clock_() : GSys_GetSysTime()) * 0.001f;
    if (now - statTime_ > 1.0f) {
        fps_ = static_cast<float>(statFrames_) / (now - statTime_);
        statFrames_ = 0;
        statTime_ = now;
    }
    Text(0, 0, GSys_Format("%7.02f fps", fps_), false);
}

void GDisplay::ColourText(int x, int y, std::string_view text, std::uint32_t colour)
{
    if (IsReady())
        BufferPainter(target_.pixels, target_.width, target_.height, target_.pitch, format_.Is565())
            .Text(x, y, text, colour);
}

void GDisplay::Text(int x, int y, std::string_view text, bool shadowed)
{
    if (!shadowed) {
        ColourText(x, y, text, 0);
        return;
    }
    ColourText(GSys_SatAdd(x, 2), GSys_SatAdd(y, 2), text, 0);
    ColourText(x, y, text, 0xFFFFFF);
}

void GDisplay::Rect(const GRect& rect, int penWidth, std::uint32_t colour, bool filled)
{
    if (!IsReady())
        return;
    if (filled) {
        FillRect(rect, 0);
        return;
    }
    BufferPainter painter(target_.pixels, target_.width, target_.height, target_.pitch, format_.Is565());
    painter.Line(rect.left, rect.top, rect.right, rect.top, penWidth, colour);
    painter.Line(rect.right, rect.top, rect.right, rect.bottom, penWidth, colour);
    painter.Line(rect.right, rect.bottom, rect.left, rect.bottom, penWidth, colour);
    painter.Line(rect.left, rect.bottom, rect.left, rect.top, penWidth, colour);
}

void GDisplay::Line(int x1, int y1, int x2, int y2, int penWidth, std::uint32_t colour)
{
    const GSegment segment{x1, y1, x2, y2};
    Lines({&segment, 1}, penWidth, colour);
}

void GDisplay::Lines(std::span<const GSegment> segments, int penWidth, std::uint32_t colour)
{
    if (!IsReady() || segments.empty())
        return;
    BufferPainter painter(target_.pixels, target_.width, target_.height, target_.pitch, format_.Is565());
    for (const GSegment& s : segments)
        painter.Line(s.x1, s.y1, s.x2, s.y2, penWidth, colour);
}

void GDisplay::Circle(int x, int y, int radius, int penWidth, std::uint32_t colour)
{
    if (IsReady())
        BufferPainter(target_.pixels, target_.width, target_.height, target_.pitch, format_.Is565())
            .Circle(x, y, radius, penWidth, colour);
}

std::pair<int, int> GDisplay::TextSize(std::string_view text) const
{
    return IsReady() ? BufferPainter::TextExtent(text) : std::pair<int, int>{0, 0};
}

// A colour fill, kept inside the render target.
void GDisplay::FillRect(GRect rect, std::uint16_t colour)
{
    rect.left = std::clamp(rect.left, 0, target_.width);
    rect.right = std::clamp(rect.right, rect.left, target_.width);
    rect.top = std::clamp(rect.top, 0, target_.height);
    rect.bottom = std::clamp(rect.bottom, rect.top, target_.height);
    for (int y = rect.top; y < rect.bottom; ++y)
        std::fill(target_.Row(y) + rect.left, target_.Row(y) + rect.right, colour);
}

void GDisplay::Box(int x, int y, int size, std::uint16_t colour)
{
    if (!IsReady())
        return;
    // Kept inside the clip rectangle, right and bottom one short of its edge.
    const GRect box{std::max(x - size / 2, clip_.left), std::max(y - size / 2, clip_.top),
                    std::min(x - size / 2 + size, clip_.right - 1), std::min(y - size / 2 + size, clip_.bottom - 1)};
    FillRect(box, colour);
}

void GDisplay::BlendPixel(int x, int y, std::uint16_t colour, int alpha)
{
    if (IsReady() && x >= 0 && y >= 0 && x < target_.width && y < target_.height)
        target_.Row(y)[x] = GSpan_Blend(target_.Row(y)[x], colour, alpha, format_);
}

void GDisplay::SetRenderTarget(const GBuffer16& target)
{
    if (!target.pixels)
        return;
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

void GDisplay::ClearZRect(GRect rect)
{
    rect.left = std::clamp(rect.left, 0, back_.width);
    rect.right = std::clamp(rect.right, 0, back_.width);
    rect.top = std::clamp(rect.top, 0, back_.height);
    rect.bottom = std::clamp(rect.bottom, 0, back_.height);
    for (int y = rect.top; y < rect.bottom; ++y)
        std::fill(ZRow(y) + rect.left, ZRow(y) + std::max(rect.left, rect.right), 0);
}

void GDisplay::Clear()
{
    // A colour of two equal bytes (black among them) clears at memset's speed,
    // which a 16-bit fill does not reach.
    const auto low = static_cast<unsigned char>(clearColour & 0xFF);
    const bool sameBytes = low == (clearColour >> 8);
    for (int y = 0; y < target_.height; ++y) {
        if (sameBytes)
            std::memset(target_.Row(y), low, static_cast<std::size_t>(target_.width) * sizeof(std::uint16_t));
        else
            std::fill_n(target_.Row(y), target_.width, clearColour);
    }
}

void GDisplay::WrappedText(int x, int y, std::string_view text, std::uint32_t colour, int perLine)
{
    // A line ends at the last space before it grows past perLine characters.
    const std::size_t limit = perLine > 0 ? static_cast<std::size_t>(perLine) : text.size() + 1;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start, lastSpace = std::string_view::npos;
        while (end < text.size() && end - start < limit) {
            if (text[end] == ' ')
                lastSpace = end;
            ++end;
        }
        if (end < text.size() && lastSpace != std::string_view::npos)
            end = lastSpace;
        const std::string_view line = text.substr(start, end - start);
        ColourText(GSys_SatAdd(x, 2), GSys_SatAdd(y, 2), line, 0);
        ColourText(x, y, line, colour);
        start = end < text.size() && text[end] == ' ' ? end + 1 : end;
        y = GSys_SatAdd(y, 20);
    }
}

GDisplay::RenderSurface* GDisplay::SurfaceAt(std::uintptr_t handle) const
{
    for (const auto& surface : surfaces_)
        if (reinterpret_cast<std::uintptr_t>(surface.get()) == handle)
            return surface.get();
    return nullptr;
}

std::uintptr_t GDisplay::CreateSurface(int width, int height)
{
    // No larger than a display: what is drawn over the whole target (the
    // editor's grid) grows with its sides.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<std::int64_t>(width) * height > kMaxPixels)
        return 0;
    auto surface = G_MAKE_UNIQUE(RenderSurface);
    surface->pixels.assign(static_cast<std::size_t>(width) * height, 0);
    surface->buffer = {surface->pixels.data(), width, height, width};
    const auto handle = reinterpret_cast<std::uintptr_t>(surface.get());
    surfaces_.push_back(std::move(surface));
    return handle;
}

void GDisplay::DeleteSurface(std::uintptr_t handle)
{
    RenderSurface* surface = SurfaceAt(handle);
    if (!surface)
        return;
    // Drawing never goes on into a deleted picture.
    if (target_.pixels == surface->buffer.pixels)
        SetDefaultRenderTarget();
    std::erase_if(surfaces_, [surface](const auto& s) { return s.get() == surface; });
}

void GDisplay::SetRenderSurface(std::uintptr_t handle)
{
    if (RenderSurface* surface = SurfaceAt(handle))
        SetRenderTarget(surface->buffer);
}

void GDisplay::PutSurface(std::uintptr_t handle, int x, int y)
{
    const RenderSurface* surface = SurfaceAt(handle);
    if (!surface || !IsReady())
        return;
    const GRect area{std::max(x, clip_.left), std::max(y, clip_.top), std::min(x + surface->buffer.width, clip_.right),
                     std::min(y + surface->buffer.height, clip_.bottom)};
    for (int row = area.top; row < area.bottom; ++row)
        std::copy_n(surface->buffer.Row(row - y) + (area.left - x), std::max(area.Width(), 0),
                    target_.Row(row) + area.left);
}

void GDisplay::ReleaseSurfaces()
{
    SetDefaultRenderTarget();
    surfaces_.clear();
}
