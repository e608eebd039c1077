#include "GSys/Pictures/GSurface.h"
#include "GSys/Core/GMem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "GSys/Core/ByteReader.h"
#include "GSys/Core/GError.h"
#include "GSys/Files/GFile.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Pictures/GSpan.h"
#include "GSys/Pictures/Import/GImport.h"
#include "platform/FileReplace.h"
#include "platform/PathResolver.h"

namespace {

// Pictures larger than this are refused: no real picture comes near it.
constexpr std::int64_t kMaxPixels = 64ll << 20;


void Put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

GVector<std::uint8_t> ReadWhole(GFile& file)
{
    GVector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(file.GetSize(), 0)));
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    return bytes;
}

}  // namespace

// Where a call draws: the destination's top-left and the source rectangle
// left after clipping.
struct GSurface::Placement {
    GRect source;
};

void GSurface::Reset()
{
    width_ = height_ = 0;
    hotX = hotY = 0;
    recordByte = 0;
    paletted_ = false;
    format.clear();
    colour_ = {};
    indices_ = {};
    alpha_ = {};
    z_ = {};
    z8_ = {};
    edges_ = {};
    edgeState_ = 0;
}

void GSurface::Load(const char* path, GFile* stream, bool trim)
{
    Reset();
    if (stream)
        LoadRecord(*stream);
    else if (path)
        LoadPicture(path, trim);
}

bool GSurface::LoadRecord(GFile& stream)
{
    std::uint8_t head[20 + 1 + 15 + 12];
    const std::int64_t start = stream.Tell();
    if (stream.Read(head, sizeof head) != sizeof head)
        return false;
    const std::uint32_t chunkStart = LoadLE32(head + 12);
    const std::uint32_t chunkSize = LoadLE32(head + 16);
    GRawImage image;
    recordByte = head[20];
    image.format.assign(reinterpret_cast<const char*>(head + 21), strnlen(reinterpret_cast<const char*>(head + 21), 15));
    image.width = LoadLE16(head + 36);
    image.height = LoadLE16(head + 38);
    const int hx = static_cast<std::int32_t>(LoadLE32(head + 40));
    const int hy = static_cast<std::int32_t>(LoadLE32(head + 44));
    image.hasAlpha = image.format.find('a') != std::string::npos;
    image.hasZ = image.format.find('z') != std::string::npos;
    image.bytesPerPixel = 2 + (image.hasAlpha ? 1 : 0) + (image.hasZ ? 2 : 0);
    const std::int64_t bytes = static_cast<std::int64_t>(image.width) * image.height * image.bytesPerPixel;
    const bool fits = bytes <= stream.GetSize() - stream.Tell();
    if (fits) {
        image.pixels.resize(static_cast<std::size_t>(bytes));
        stream.Read(image.pixels.data(), image.pixels.size());
    }
    // Whatever was read, the next record starts after this chunk.
    stream.Seek(chunkSize ? static_cast<std::int64_t>(chunkStart) + chunkSize : start + 48 + (fits ? bytes : 0), 0);
    if (!fits || image.width == 0 || image.height == 0)
        return false;
    // Recorded colours are 5-6-5; the display may differ.
    const PixelFormat& display = GDisplay::Instance().Format();
    for (std::size_t i = 0; i < image.pixels.size(); i += static_cast<std::size_t>(image.bytesPerPixel))
        Put16(&image.pixels[i], display.From565(LoadLE16(&image.pixels[i])));
    const std::uint8_t kept = recordByte;
    Take(std::move(image), false);
    recordByte = kept;
    hotX = hx;
    hotY = hy;
    return true;
}

bool GSurface::LoadPicture(const char* path, bool trim)
{
    const std::string name = path;
    const PixelFormat& display = GDisplay::Instance().Format();
    const auto readPacked = [&]() {
        GFile* file = GFileManager::Instance().Open(path, "rb");
        GVector<std::uint8_t> bytes;
        if (file)
            bytes = ReadWhole(*file);
        GFileManager::Instance().Close(file);
        return bytes;
    };
    // Every extension found in the name is tried in turn; the last decides.
    bool loaded = false;
    if (name.find(".iff") != std::string::npos) {
        GRawImage image;
        loaded = ImportIFF(readPacked(), display, image);
        Reset();
        if (loaded)
            Take(std::move(image), trim);
    }
    if (name.find(".tga") != std::string::npos || name.find(".zbf") != std::string::npos) {
        GRawImage image;
        std::string error;
        loaded = ImportTGA(readPacked(), display, image, error, path);
        Reset();
        if (loaded)
            Take(std::move(image), trim);
    }
    if (name.find(".bmp") != std::string::npos) {
        GFile disk;
        GVector<std::uint8_t> bytes;
        if (disk.Open(path, "rb"))
            bytes = ReadWhole(disk);
        GRawImage image;
        loaded = ImportBMP(bytes, display, image);
        Reset();
        if (loaded)
            Take(std::move(image), trim && image.format != "PAL8");
    }
    return loaded;
}

void GSurface::Trim(GRawImage& image, int& hx, int& hy)
{
    const int w = image.width, h = image.height, bpp = image.bytesPerPixel;
    if (w <= 0 || h <= 0 || bpp < 2)
        return;
    const std::uint16_t key = LoadLE16(image.pixels.data());
    int minX = w, minY = h, maxX = 0, maxY = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * w + x) * bpp];
            if (LoadLE16(p) != key || (image.hasAlpha && p[2] != 0)) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX == 0)
        minX = maxX = 0;
    if (maxY == 0)
        minY = 0;
    const int newW = maxX - minX + 1, newH = maxY - minY + 1;
    hx = w / 2 - minX;
    hy = h / 2 - minY;
    if (newW == w && newH == h)
        return;
    GVector<std::uint8_t> cropped(static_cast<std::size_t>(newW) * newH * bpp);
    for (int y = 0; y < newH; ++y)
        std::memcpy(&cropped[static_cast<std::size_t>(y) * newW * bpp],
                    &image.pixels[(static_cast<std::size_t>(y + minY) * w + minX) * bpp],
                    static_cast<std::size_t>(newW) * bpp);
    image.pixels = std::move(cropped);
    image.width = newW;
    image.height = newH;
}

void GSurface::Take(GRawImage&& image, bool trim)
{
    Reset();
    if (image.width <= 0 || image.height <= 0 ||
        static_cast<std::int64_t>(image.width) * image.height > kMaxPixels)
        return;
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    if (image.format == "PAL8") {
        if (image.pixels.size() >= count)
            SetPaletted(image.width, image.height, image.pixels, image.palette);
        return;
    }
    if (image.pixels.size() < count * static_cast<std::size_t>(image.bytesPerPixel) || image.bytesPerPixel < 2)
        return;
    if (trim)
        Trim(image, hotX, hotY);
    width_ = image.width;
    height_ = image.height;
    format = image.format;
    const int bpp = image.bytesPerPixel;
    const std::size_t n = static_cast<std::size_t>(width_) * height_;
    colour_.resize(n);
    if (image.hasAlpha)
        alpha_.resize(n);
    if (image.hasZ)
        z_.resize(n);
    // Depth follows the colour directly when there is no alpha byte.
    const int zAt = image.hasAlpha ? 3 : 2;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &image.pixels[i * bpp];
        colour_[i] = LoadLE16(p);
        if (image.hasAlpha)
            alpha_[i] = p[2];
        if (image.hasZ)
            z_[i] = LoadLE16(p + zAt);
    }
    key = colour_[0];
}

void GSurface::SetPaletted(int width, int height, const GVector<std::uint8_t>& indices,
                           const std::array<std::uint16_t, 256>& palette, const GVector<std::uint8_t>& depth)
{
    z8_.assign(depth.begin(), depth.end());
    if (!z8_.empty())
        z8_.resize(static_cast<std::size_t>(width) * height);
    width_ = width;
    height_ = height;
    paletted_ = true;
    format = "PAL8";
    indices_.assign(indices.begin(), indices.end());
    indices_.resize(static_cast<std::size_t>(width) * height);
    palette_ = palette;
    key = indices_.empty() ? 0 : indices_[0];
}

bool GSurface::Place(int& x, int& y, const GRect* source, Placement& placement) const
{
    const GDisplay& display = GDisplay::Instance();
    GRect src = source ? *source : GRect{0, 0, width_, height_};
    // A source rectangle reaching outside the picture is cut to it.
    if (src.left < 0) {
        x -= src.left;
        src.left = 0;
    }
    if (src.top < 0) {
        y -= src.top;
        src.top = 0;
    }
    src.right = std::min(src.right, width_);
    src.bottom = std::min(src.bottom, height_);
    const GRect& clip = display.Clip();
    const int w = src.Width(), h = src.Height();
    if (w <= 0 || h <= 0 || x + w < clip.left || y + h < clip.top || x > clip.right || y > clip.bottom)
        return false;
    if (x < clip.left) {
        src.left += clip.left - x;
        x = clip.left;
    }
    if (y < clip.top) {
        src.top += clip.top - y;
        y = clip.top;
    }
    if (x + src.Width() > clip.right)
        src.right -= x + src.Width() - clip.right;
    if (y + src.Height() > clip.bottom)
        src.bottom -= y + src.Height() - clip.bottom;
    placement.source = src;
    return src.Width() > 0 && src.Height() > 0;
}

int GSurface::Put(int x, int y, int mode, const GRect* source, bool absolute, int value)
{
    const bool fromHot = !(absolute % 256);
    const int left = GSurface_Shift(x, fromHot ? -std::int64_t{hotX} : 0);
    const int top = GSurface_Shift(y, fromHot ? -std::int64_t{hotY} : 0);
    return Draw(left, top, mode % 256, source, value, GSurface_Shift(y, 0), nullptr);
}

int GSurface::PutZ(int x, int y, int zOffset, int mode, const GRect* source, int value)
{
    const int depthOffset = GSurface_Shift(zOffset, 0);
    const int left = GSurface_Shift(x, -std::int64_t{hotX}), top = GSurface_Shift(y, -std::int64_t{hotY});
    return Draw(left, top, mode % 256, source, value, GSurface_Shift(y, 0), &depthOffset);
}

int GSurface::Draw(int x, int y, int mode, const GRect* source, int value, int callY, const int* zOffset)
{
    const bool depth = zOffset != nullptr;
    GDisplay& display = GDisplay::Instance();
    if (!display.IsReady())
        return kPutNothing;
    Placement place;
    if (!Place(x, y, source, place))
        return kPutNothing;
    if (colour_.empty() && indices_.empty() && !Restore())
        return kPutRestoreFailed;
    if (mode == 2 && !paletted_)
        BuildEdges();
    // With flat depth the whole picture stands on its first visible row.
    const bool flat = depth && display.flatZ;
    const float spriteDepth = depth ? static_cast<float>((flat ? y : callY) + *zOffset) : 0;
    if (depth && paletted_ && !z8_.empty() && (mode == 1 || mode == 2 || mode == 13)) {
        if (mode != 13 || value != 0)
            DrawPalettedDepth(x, y, place.source, spriteDepth, flat, mode == 13 ? std::optional<int>(value) : std::nullopt);
        return kPutDrawn;
    }
    const bool scene = depth && display.ActiveScene();
    const GSurface* mixBack = mode == 16 && !depth && HasAlpha() ? MixBackPicture() : nullptr;
    GSpanRoutine routine = mixBack ? GSpan_MixBack
                                   : GSpan_Pick(mode, depth, value, HasAlpha() && !paletted_, display.Format().Is565());
    if (!routine)
        return kPutDrawn;

    const GRect& src = place.source;
    GSpan span;
    span.format = &display.Format();
    span.key = key;
    span.tint = tint;
    span.value = value;
    // The value as 0..255; worked out in floating point, as scripts expect.
    if (value != 0)
        span.a = static_cast<int>(value * 0.01 * 255.0);
    // The opaque threshold is lower on 5-6-5 displays where no scene test runs.
    span.opaque = span.format->Is565() && !scene ? 230 : 250;
    span.count = src.Width();
    span.depth = spriteDepth;
    if (mixBack) {
        DrawMixBack(*mixBack, span, x, y, src);
    } else if (!depth && !paletted_) {
        // The common case: no depth, 16-bit source, one call for all rows.
        const std::size_t first = static_cast<std::size_t>(src.top) * width_ + src.left;
        span.colour = colour_.data() + first;
        span.alpha = alpha_.empty() ? nullptr : alpha_.data() + first;
        span.dst = display.Target().Row(y) + x;
        span.rows = src.Height();
        span.sourceStride = width_;
        span.dstStride = display.Target().pitch;
        routine(span);
    } else {
        DrawRows(routine, span, x, y, src, depth, flat ? std::optional<int>(y) : std::nullopt);
    }
    if (mode == 2 && edgeState_ > 0)
        DrawEdges(x - src.left, y - src.top, depth, spriteDepth);
    return kPutDrawn;
}

const GSurface* GSurface::MixBackPicture()
{
    const GSurface* picture = GDisplay::Instance().MixBack();
    return picture && !picture->IsPaletted() && picture->Pixels() ? picture : nullptr;
}

void GSurface::DrawMixBack(const GSurface& mixBack, GSpan& span, int x, int y, const GRect& src)
{
    const GBuffer16& target = GDisplay::Instance().Target();
    const int w = src.Width();
    GVector<std::uint16_t> mix(static_cast<std::size_t>(w));
    GVector<std::uint8_t> inside(static_cast<std::size_t>(w));
    for (int row = 0; row < src.Height(); ++row) {
        const int screenY = y + row;
        for (int i = 0; i < w; ++i) {
            const int mx = x + i;
            inside[i] = mx < mixBack.Width() && screenY < mixBack.Height();
            mix[i] = inside[i] ? mixBack.Pixel(mx, screenY) : 0;
        }
        const std::size_t at = static_cast<std::size_t>(src.top + row) * width_ + src.left;
        span.colour = colour_.data() + at;
        span.alpha = alpha_.data() + at;
        span.dst = target.Row(screenY) + x;
        span.mix = mix.data();
        span.mixInside = inside.data();
        GSpan_MixBack(span);
    }
}

// The scene depth under w pixels of a screen row from x on: the background's
// byte (0 outside it) scaled, plus the row the depth is counted from.
void GSurface::SceneRow(const GSceneDepth& bg, int x, int screenY, float scale, float rowBase, GVector<float>& out)
{
    const int bgY = screenY + bg.scrollY;
    const int w = static_cast<int>(out.size());
    std::fill(out.begin(), out.end(), rowBase);
    if (bgY < 0 || bgY >= bg.height)
        return;
    const int first = std::clamp(-(x + bg.scrollX), 0, w);
    const int last = std::clamp(bg.width - (x + bg.scrollX), first, w);
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(bgY) * bg.width + x + bg.scrollX;
    for (int i = first; i < last; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<float>(bg.depth[row + i]) * scale + rowBase;
}

void GSurface::DrawRows(GSpanRoutine routine, GSpan& span, int x, int y, const GRect& src, bool depth,
                        std::optional<int> flatRow)
{
    GDisplay& display = GDisplay::Instance();
    const GBuffer16& target = display.Target();
    const bool onBackBuffer = target.pixels == display.BackBuffer().pixels;
    const int w = src.Width();
    GVector<std::uint16_t> mapped(paletted_ ? static_cast<std::size_t>(w) : 0);
    GVector<std::uint8_t> transparent(paletted_ ? static_cast<std::size_t>(w) : 0);
    const GSceneDepth* bg = depth ? display.ActiveScene() : nullptr;
    GVector<float> scene(bg ? static_cast<std::size_t>(w) : 0);
    const float scale = display.SceneScale();
    for (int row = 0; row < src.Height(); ++row) {
        const std::size_t at = static_cast<std::size_t>(src.top + row) * width_ + src.left;
        const int screenY = y + row;
        if (paletted_) {
            for (int i = 0; i < w; ++i) {
                mapped[i] = palette_[indices_[at + i]];
                transparent[i] = indices_[at + i] == key;
            }
            span.colour = mapped.data();
            span.transparent = transparent.data();
        } else {
            span.colour = colour_.data() + at;
            span.alpha = alpha_.empty() ? nullptr : alpha_.data() + at;
            span.z = z_.empty() ? nullptr : z_.data() + at;
        }
        span.dst = target.Row(screenY) + x;
        span.zbuf = depth && onBackBuffer && display.HasZ(x, screenY) ? display.ZRow(screenY) + x : nullptr;
        if (bg) {
            // Scene depth: the background's byte under the pixel, scaled, plus
            // the pixel's row (or the first visible row with flat depth).
            const auto rowBase = static_cast<float>(flatRow.value_or(screenY));
            SceneRow(*bg, x, screenY, scale, rowBase, scene);
            span.scene = scene.data();
        }
        routine(span);
    }
}

// Paletted pictures with depth bytes (modes 1 and 2 of PutZ): a pixel under
// a scene closer than the sprite's foot is skipped; its depth is the byte
// scaled by the divisor plus the base, tested against the screen z-buffer.
void GSurface::DrawPalettedDepth(int x, int y, const GRect& source, float spriteDepth, bool flat,
                                 std::optional<int> shadow)
{
    // A shadow darkens what lies under the picture by the value (percent).
    const int keep = shadow ? 255 - static_cast<int>(*shadow * 0.01 * 255.0) : 0;
    GDisplay& display = GDisplay::Instance();
    const PixelFormat& format = display.Format();
    const GBuffer16& target = display.Target();
    const bool onBackBuffer = target.pixels == display.BackBuffer().pixels;
    const GSceneDepth* bg = display.ActiveScene();
    const float scale = display.SceneScale();
    for (int row = 0; row < source.Height(); ++row) {
        const int screenY = y + row;
        const std::size_t at = static_cast<std::size_t>(source.top + row) * width_ + source.left;
        std::uint16_t* dst = target.Row(screenY) + x;
        for (int i = 0; i < source.Width(); ++i) {
            if (indices_[at + i] == key || !onBackBuffer || !display.HasZ(x + i, screenY))
                continue;
            if (bg) {
                const int d = static_cast<int>(bg->ByteAt(x + i, screenY) * scale);
                if (d >= 3 && static_cast<float>((flat ? y : screenY) + d) >= spriteDepth)
                    continue;
            }
            const auto z = static_cast<std::uint16_t>(static_cast<int>(z8_[at + i] / zDivisor + zBase));
            std::uint16_t& screen = display.ZRow(screenY)[x + i];
            if (!(z > screen))
                continue;
            screen = z;
            const std::uint16_t d = dst[i];
            dst[i] = shadow ? format.Pack(static_cast<std::uint8_t>(format.Red(d) * keep >> 8),
                                          static_cast<std::uint8_t>(format.Green(d) * keep >> 8),
                                          static_cast<std::uint8_t>(format.Blue(d) * keep >> 8))
                            : palette_[indices_[at + i]];
        }
    }
}

void GSurface::BuildEdges()
{
    if (edgeState_ != 0 || colour_.empty())
        return;
    const PixelFormat& format = GDisplay::Instance().Format();
    std::uint16_t edgeKey = key;
    if (!alpha_.empty()) {
        // Faint pixels count as background for the outline.
        edgeKey = format.Pack(219, 255, 209);
        for (std::size_t i = 0; i < colour_.size(); ++i)
            if (alpha_[i] < 120)
                colour_[i] = edgeKey;
        key = edgeKey;
    }
    const auto isKey = [&](int x, int y) { return colour_[static_cast<std::size_t>(y) * width_ + x] == edgeKey; };
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (isKey(x, y))
                continue;
            int n = 0, sum = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_)
                        continue;
                    ++n;
                    if (!isKey(nx, ny))
                        sum += 255;
                }
            }
            const int coverage = sum / n;
            if (coverage >= 255)
                continue;
            const std::uint16_t p = Pixel(x, y);
            edges_.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), format.Red(p),
                              format.Green(p), format.Blue(p), static_cast<std::uint8_t>(coverage)});
        }
    }
    for (const GEdge& e : edges_)
        colour_[static_cast<std::size_t>(e.y) * width_ + e.x] = edgeKey;
    edgeState_ = edges_.empty() ? -1 : 1;
}

void GSurface::DrawEdges(int x, int y, bool depth, float spriteDepth)
{
    GDisplay& display = GDisplay::Instance();
    const PixelFormat& format = display.Format();
    const GRect& clip = display.Clip();
    const GBuffer16& target = display.Target();
    const GSceneDepth* bg = depth ? display.ActiveScene() : nullptr;
    for (const GEdge& e : edges_) {
        const int px = x + e.x, py = y + e.y;
        if (px < clip.left || py < clip.top || px >= clip.right || py >= clip.bottom)
            continue;
        if (bg && !(spriteDepth > bg->ByteAt(px, py) * display.SceneScale() + py))
            continue;
        if (depth && !z_.empty() && display.HasZ(px, py)) {
            const std::uint16_t z = z_[static_cast<std::size_t>(e.y) * width_ + e.x];
            std::uint16_t& screen = display.ZRow(py)[px];
            if (!(z > screen))
                continue;
            screen = z;
        }
        std::uint16_t& d = target.Row(py)[px];
        const int c = e.coverage;
        d = format.Pack(static_cast<std::uint8_t>((e.red * c >> 8) + (format.Red(d) * (255 - c) >> 8)),
                        static_cast<std::uint8_t>((e.green * c >> 8) + (format.Green(d) * (255 - c) >> 8)),
                        static_cast<std::uint8_t>((e.blue * c >> 8) + (format.Blue(d) * (255 - c) >> 8)));
    }
}

bool GSurface::HitTest(int x, int y, bool absolute) const
{
    x = GSurface_Shift(x, absolute ? 0 : hotX);
    y = GSurface_Shift(y, absolute ? 0 : hotY);
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return false;
    const std::size_t at = static_cast<std::size_t>(y) * width_ + x;
    if (paletted_)
        return indices_.empty() || indices_[at] != key;
    return colour_.empty() || colour_[at] != key;
}

bool GSurface::Resize(int width, int height)
{
    if (!ImageSizeAllowed(width, height))
        return false;
    if ((width == width_ && height == height_) || colour_.empty())
        return true;
    const float sx = static_cast<float>(width_) / width, sy = static_cast<float>(height_) / height;
    GVector<std::uint16_t> scaled(static_cast<std::size_t>(width) * height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            scaled[static_cast<std::size_t>(r) * width + c] =
                Pixel(std::min(static_cast<int>(c * sx), width_ - 1), std::min(static_cast<int>(r * sy), height_ - 1));
    colour_ = std::move(scaled);
    width_ = width;
    height_ = height;
    return true;
}

void GSurface::CaptureFrom(const GBuffer16& buffer)
{
    Reset();
    if (!buffer.pixels)
        return;
    width_ = buffer.width;
    height_ = buffer.height;
    colour_.resize(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y)
        std::memcpy(&colour_[static_cast<std::size_t>(y) * width_], buffer.Row(y), static_cast<std::size_t>(width_) * 2);
    key = colour_.empty() ? 0 : colour_[0];
}

void GSurface::MakeColourPlane(int width, int height)
{
    width_ = width;
    height_ = height;
    colour_.assign(static_cast<std::size_t>(width) * height, 0);
    key = 0;
}

GVector<std::uint16_t>& GSurface::ColourPlane()
{
    edges_ = {};
    edgeState_ = 0;
    return colour_;
}

bool GSurface::SaveBMP(const char* path) const
{
    if (colour_.empty())
        return false;
    const PixelFormat& format = GDisplay::Instance().Format();
    const int w4 = (width_ + 3) / 4 * 4;
    // Sizes in bytes: three per pixel, rows of w4 pixels (a multiple of 4 bytes).
    const std::uint32_t imageSize = static_cast<std::uint32_t>(w4) * height_ * 3;
    GVector<std::uint8_t> file(54 + static_cast<std::size_t>(imageSize), 0);
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, imageSize + 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w4));
    put32(22, static_cast<std::uint32_t>(height_));
    file[26] = 1;
    file[28] = 24;
    put32(34, imageSize);
    put32(38, 2834);
    put32(42, 2834);
    std::size_t at = 54;
    for (int y = height_ - 1; y >= 0; --y) {
        for (int x = 0; x < w4; ++x, at += 3) {
            if (x >= width_)
                continue;
            const std::uint16_t p = Pixel(x, y);
            file[at] = format.Blue(p);
            file[at + 1] = format.Green(p);
            file[at + 2] = format.Red(p);
        }
    }
    std::string reason;
    if (FileReplace_Write(PathResolver::instance().forWrite(path), file, &reason))
        return true;
    GSys_WriteError("cannot write %s", reason.c_str());
    return false;
}

void GSurface::SetPacked(int width, int height, const std::array<std::uint16_t, 256>& palette,
                         GPackedSource* source, std::int64_t offset, std::uint32_t size, bool hasZ)
{
    Reset();
    width_ = width;
    height_ = height;
    paletted_ = true;
    format = "PAL8";
    palette_ = palette;
    swapOffset = offset;
    swapSize = size;
    swapHasZ = hasZ;
    swapSource = source;
}

void GSurface::SwapOut()
{
    if (swapOffset < 0 || !paletted_)
        return;
    indices_ = {};
    z8_ = {};
    edges_ = {};
    edgeState_ = 0;
}

bool GSurface::Restore()
{
    if (!swapSource || swapOffset < 0 || width_ <= 0 || height_ <= 0 ||
        static_cast<std::int64_t>(width_) * height_ > kMaxPixels)
        return false;
    const std::size_t n = static_cast<std::size_t>(width_) * height_;
    const bool withZ = swapHasZ;
    GVector<std::uint8_t> plane;
    if (!swapSource->ReadPlanes(swapOffset, swapSize, n * (withZ ? 2 : 1), plane))
        return false;
    if (withZ)
        z8_.assign(plane.begin() + static_cast<std::ptrdiff_t>(n), plane.end());
    plane.resize(n);
    indices_ = std::move(plane);
    key = indices_[0];
    return true;
}
