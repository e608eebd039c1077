// The display: the software back buffer that every picture is drawn into,
// its pixel format, the clip rectangle, the screen z-buffer and the drawing
// flags. Presenting frames to a window is the presenter's work; without one
// the display is headless (tests, the script runner).
#pragma once

#include "GSys/Core/GMem.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "GSys/Pictures/PixelFormat.h"

class GSurface;
class Presenter;

// A rectangle; right and bottom are exclusive.
struct GRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    // Saturated: the corners of a rectangle from a script may lie at the far
    // ends of the int range.
    int Width() const { return Span(left, right); }
    int Height() const { return Span(top, bottom); }

private:
    static int Span(int from, int to)
    {
        const std::int64_t span = std::int64_t{to} - from;
        return static_cast<int>(std::clamp<std::int64_t>(span, INT32_MIN, INT32_MAX));
    }
};

// A line from (x1, y1) to (x2, y2), in pixels.
struct GSegment {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A 16-bit picture in memory that can be drawn into: the back buffer or a
// render target. Rows are `pitch` pixels apart.
struct GBuffer16 {
    std::uint16_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    std::uint16_t* Row(int y) const { return pixels + static_cast<std::ptrdiff_t>(y) * pitch; }
};

// What the depth test of a scene reads: the loaded background's depth bytes
// and how they map to screen rows.
struct GSceneDepth {
    const std::uint8_t* depth = nullptr;  // one byte per background pixel
    int width = 0;
    int height = 0;
    int scrollX = 0;  // background pixel under screen column 0
    int scrollY = 0;
    float zScale = 0;  // the background's own scale; the display's factor ZS multiplies it

    // The depth byte under a screen pixel; 0 outside the background.
    int ByteAt(int screenX, int screenY) const
    {
        const int x = screenX + scrollX, y = screenY + scrollY;
        if (!depth || x < 0 || y < 0 || x >= width || y >= height)
            return 0;
        return depth[static_cast<std::size_t>(y) * width + x];
    }
};

class GDisplay {
public:
    static GDisplay& Instance()
    {
        static GDisplay display;
        return display;
    }

    // The largest display: sides of any screen made, and at most 32 Mi pixels
    // (an 8K screen), whose back buffer and z-buffer take 128 MB together.
    static constexpr int kMaxSide = 16384;
    static constexpr std::int64_t kMaxPixels = std::int64_t{32} << 20;

    // A back buffer of the given size in the given pixel format, a cleared
    // z-buffer and the clip rectangle set to the whole buffer; frames go to
    // the presenter, on `window`. Throws Exception when the presenter cannot
    // show them.
    void Init(int width, int height, const PixelFormat& format = PixelFormat::RGB565(), bool windowed = false,
              std::uintptr_t window = 0);
    void Release();
    bool IsReady() const { return target_.pixels != nullptr; }

    // Where frames go; the headless presenter unless the program sets one.
    void SetPresenter(Presenter* presenter);
    Presenter& GetPresenter() const;
    std::uintptr_t Window() const { return window_; }
    // Shows the back buffer.
    void Flip();
    // Frames handed to the presenter so far: the host's loop paces itself by it.
    std::uint64_t Flips() const { return flips_; }
    // Loops that keep the display busy (a film) let the host handle its
    // window's events through this; nothing without a host.
    void SetEventPump(std::function<void()> pump) { pump_ = std::move(pump); }
    void PumpEvents() const
    {
        if (pump_)
            pump_();
    }
    // Brightness curve of the shown frames: level i shows as (i/255)^(1/g).
    void SetGamma(float gamma);
    float Gamma() const { return gamma_; }
    // After a window change: a windowed display takes the new client size.
    void OnSize();

    // Counts the frame and writes the frames per second, measured over at
    // least a second, at the top left.
    void ShowStats();
    float FramesPerSecond() const { return fps_; }
    // Milliseconds for the statistics; the system time unless a test sets one.
    void SetClock(std::function<std::uint32_t()> clock) { clock_ = std::move(clock); }

    // Drawing in the manner of the platform's graphics device interface, on
    // the render target; colours are 0x00BBGGRR. Shadowed text is white over
    // a black copy two pixels down and right, plain text is black.
    void Text(int x, int y, std::string_view text, bool shadowed);
    void ColourText(int x, int y, std::string_view text, std::uint32_t colour);
    void Rect(const GRect& rect, int penWidth, std::uint32_t colour, bool filled);
    void Line(int x1, int y1, int x2, int y2, int penWidth, std::uint32_t colour);
    // Many lines in one pen, through one painter (making one per line costs
    // more than drawing it, on a large buffer above all).
    void Lines(std::span<const GSegment> segments, int penWidth, std::uint32_t colour);
    void Circle(int x, int y, int radius, int penWidth, std::uint32_t colour);
    std::pair<int, int> TextSize(std::string_view text) const;
    // Text in lines of at most perLine characters, broken at spaces, 20
    // pixels apart, in the colour over a black copy.
    void WrappedText(int x, int y, std::string_view text, std::uint32_t colour, int perLine);
    // A size x size square of a display colour centred on (x, y), inside the clip.
    void Box(int x, int y, int size, std::uint16_t colour);
    // Moves one pixel toward a display colour by alpha/256.
    void BlendPixel(int x, int y, std::uint16_t colour, int alpha);

    // The current render target: the back buffer unless another is set.
    const GBuffer16& Target() const { return target_; }
    const GBuffer16& BackBuffer() const { return back_; }
    void SetRenderTarget(const GBuffer16& target);
    void SetDefaultRenderTarget();

    // Pictures scripts make to draw into, known by handles (0 for none);
    // a handle that names no live picture does nothing.
    std::uintptr_t CreateSurface(int width, int height);
    void DeleteSurface(std::uintptr_t handle);
    void SetRenderSurface(std::uintptr_t handle);
    // Copies the picture unchanged onto the render target, inside the clip.
    void PutSurface(std::uintptr_t handle, int x, int y);
    void ReleaseSurfaces();

    const PixelFormat& Format() const { return format_; }
    const GRect& Clip() const { return clip_; }
    void SetClip(const GRect& clip) { clip_ = clip; }

    // One depth value per back-buffer pixel, 0 = far.
    std::uint16_t* ZRow(int y) { return zbuffer_.data() + static_cast<std::ptrdiff_t>(y) * back_.width; }
    bool HasZ(int x, int y) const { return x >= 0 && y >= 0 && x < back_.width && y < back_.height; }
    void ClearZRect(GRect rect);

    // Fills the render target with the clear colour.
    void Clear();
    std::uint16_t clearColour = 0;

    bool windowed = false;
    // Drawing flags set from scripts.
    bool sceneZTest = false;
    bool flatZ = false;
    bool alphaEnabled = false;
    bool layersDescription = false;
    int backgroundIndex = -1;
    // The picture that mode 16 mixes with instead of the screen: found when
    // drawn (it may be loaded or unloaded meanwhile), null for none.
    void SetMixBack(std::function<const GSurface*()> find) { mixBack_ = std::move(find); }
    const GSurface* MixBack() const { return mixBack_ ? mixBack_() : nullptr; }
    // The loaded background's depth, or null: the scene depth test is active
    // only with the flag set and a background present.
    const GSceneDepth* sceneDepth = nullptr;
    // Factor on every background's depth scale, settable from scripts.
    float zsFactor = 0.055f;
    // The scene the depth test reads, or null when the test is off.
    const GSceneDepth* ActiveScene() const { return sceneZTest ? sceneDepth : nullptr; }
    // Depth units per background depth byte.
    float SceneScale() const { return sceneDepth ? sceneDepth->zScale * zsFactor : 0; }

private:
    struct RenderSurface {
        GVector<std::uint16_t> pixels;
        GBuffer16 buffer;
    };

    void FillRect(GRect rect, std::uint16_t colour);
    RenderSurface* SurfaceAt(std::uintptr_t handle) const;

    Presenter* presenter_ = nullptr;
    std::uint64_t flips_ = 0;
    std::uintptr_t window_ = 0;
    float gamma_ = 1.0f;
    std::function<std::uint32_t()> clock_;
    std::function<void()> pump_;
    std::function<const GSurface*()> mixBack_;
    std::uint32_t statFrames_ = 0;
    float statTime_ = 0;
    float fps_ = 0;
    GVector<std::uint16_t> backPixels_;
    GVector<std::uint16_t> zbuffer_;
    GVector<GUnique<RenderSurface>> surfaces_;
    GBuffer16 back_;
    GBuffer16 target_;
    GRect clip_;
    GRect savedClip_;
    bool targetSet_ = false;
    PixelFormat format_;
};
