// A picture of the engine: 16-bit pixels in the display's format (or one
// palette index per pixel), with an optional alpha plane and depth plane, a
// colour key and a hot spot. Drawn into the display's render target with
// Put (no depth) and PutZ (scene and screen depth tests) in one of the
// drawing modes (kCopy ... kMixBack).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "GSys/Core/GMem.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Pictures/Import/GRawImage.h"

class GFile;
struct GSpan;

// Where packed pictures keep their compressed pixels until first drawn (the
// sprite data file, which knows how its blocks are packed); it outlives the
// pictures that read from it.
class GPackedSource {
public:
    virtual ~GPackedSource() = default;
    // The planes of the block of `size` bytes at `offset`, which must be
    // exactly `planeBytes` long; false when they cannot be had.
    virtual bool ReadPlanes(std::int64_t offset, std::uint32_t size, std::size_t planeBytes,
                            GVector<std::uint8_t>& planes) = 0;
};

// Results of Put and PutZ.
enum : int { kPutDrawn = 0, kPutNothing = -1, kPutRestoreFailed = -2 };

// Pixels and coverage of one point of the smoothed outline (mode 2).
struct GEdge {
    std::uint16_t x, y;
    std::uint8_t red, green, blue;
    std::uint8_t coverage;  // 0..254
};

// A position moved by a hot spot or an offset, which files and scripts give
// as any 32-bit value. Kept within +-2^28 pixels: farther lies off every
// display either way, and the clipping's sums with picture sizes (below
// 2^15) stay far from overflow.
inline int GSurface_Shift(std::int64_t position, std::int64_t delta)
{
    constexpr std::int64_t kFar = std::int64_t{1} << 28;
    return static_cast<int>(std::clamp(position + delta, -kFar, kFar));
}

class GSurface {
public:
    GSurface() = default;
    virtual ~GSurface() = default;
    GSurface(const GSurface&) = delete;
    GSurface& operator=(const GSurface&) = delete;

    // From a stream record when `stream` is given, else from the picture at
    // `path` (".iff", ".tga"/".zbf", ".bmp"). A failed load leaves width 0.
    virtual void Load(const char* path, GFile* stream, bool trim);
    virtual void Reset();
    // Results kPutDrawn, kPutNothing (no render target, or clipped away) or
    // kPutRestoreFailed. Without `absolute` the hot spot lands on (x, y).
    virtual int Put(int x, int y, int mode, const GRect* source, bool absolute, int value);
    // The sprite's depth is y + zOffset (the row of its foot plus an offset).
    virtual int PutZ(int x, int y, int zOffset, int mode, const GRect* source, int value);
    virtual bool IsVideo() const { return false; }

    // Whether the pixel at (x, y) from the placement point is not the key.
    bool HitTest(int x, int y, bool absolute) const;
    // Nearest-neighbour scaling of the colour plane; false (and nothing
    // changed) for a size no picture may have.
    bool Resize(int width, int height);
    // Copies the buffer's pixels into a new colour plane.
    void CaptureFrom(const GBuffer16& buffer);
    // The colour plane as a 24-bit BMP.
    bool SaveBMP(const char* path) const;
    // Brings back pixels swapped out to the sprite data stream.
    bool Restore();
    // Takes an imported or recorded picture: builds the planes.
    void Take(GRawImage&& image, bool trim);
    // Crops a raw picture to the bounding box of its content; the hot spot
    // points back to the old centre.
    static void Trim(GRawImage& image, int& hotX, int& hotY);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int hotX = 0, hotY = 0;
    std::uint16_t key = 0;
    std::uint16_t tint = 0;
    std::uint8_t recordByte = 0;
    GString format;
    bool HasAlpha() const { return !alpha_.empty(); }
    bool HasZ() const { return !z_.empty() || !z8_.empty(); }
    // Paletted pictures: indices, depth bytes and palette together.
    void SetPaletted(int width, int height, const GVector<std::uint8_t>& indices,
                     const std::array<std::uint16_t, 256>& palette, const GVector<std::uint8_t>& depth = {});
    bool IsPaletted() const { return paletted_; }
    const std::uint16_t* Pixels() const { return colour_.data(); }
    const std::uint8_t* Indices() const { return indices_.data(); }
    const std::uint8_t* Alpha() const { return alpha_.data(); }
    const std::uint16_t* Depth() const { return z_.data(); }
    // Paletted pictures: one depth byte per pixel, or null.
    const std::uint8_t* Depth8() const { return z8_.empty() ? nullptr : z8_.data(); }
    std::uint16_t Pixel(int x, int y) const { return colour_[static_cast<std::size_t>(y) * width_ + x]; }
    const std::array<std::uint16_t, 256>& Palette() const { return palette_; }
    const GVector<GEdge>& Edges() const { return edges_; }

    // 8-bit pictures: each depth byte is divided by zDivisor, then zBase added.
    std::uint16_t zBase = 0;
    float zDivisor = 1.0f;
    // Where the compressed pixels lie in the sprite data stream; -1 for none.
    GPackedSource* swapSource = nullptr;
    std::int64_t swapOffset = -1;
    std::uint32_t swapSize = 0;
    bool swapHasZ = false;  // the swapped block holds a depth plane after the indices
    // Frees the pixels of a picture that can restore them from its stream.
    void SwapOut();
    // A paletted picture whose pixels (and depth bytes, with hasZ) lie
    // compressed in the sprite data stream until first drawn.
    void SetPacked(int width, int height, const std::array<std::uint16_t, 256>& palette, GPackedSource* source,
                   std::int64_t offset, std::uint32_t size, bool hasZ);

protected:
    // For surfaces that make their own pixels (films): a colour plane of
    // width x height cleared to colour 0, with key 0.
    void MakeColourPlane(int width, int height);
    // The colour plane for writing; forgets the outline built from the old pixels.
    GVector<std::uint16_t>& ColourPlane();

private:
    struct Placement;
    bool Place(int& x, int& y, const GRect* source, Placement& placement) const;
    // zOffset is null for Put; for PutZ the sprite's depth is callY + *zOffset.
    int Draw(int x, int y, int mode, const GRect* source, int value, int callY, const int* zOffset);
    // Row by row, for paletted sources and depth tests; with flat depth every
    // row's scene depth is taken at flatRow.
    void DrawRows(void (*routine)(const GSpan&), GSpan& span, int x, int y, const GRect& src, bool depth,
                  std::optional<int> flatRow);
    // Mode 16: the picture set with GFX_SetMixBack (frame 0 of a sprite with
    // 16-bit pixels), or none.
    static const GSurface* MixBackPicture();
    void DrawMixBack(const GSurface& mixBack, GSpan& span, int x, int y, const GRect& src);
    static void SceneRow(const GSceneDepth& bg, int x, int screenY, float scale, float rowBase, GVector<float>& out);
    void BuildEdges();
    void DrawEdges(int x, int y, bool depth, float spriteDepth);
    bool LoadRecord(GFile& stream);
    bool LoadPicture(const char* path, bool trim);
    // Paletted pictures with depth bytes in PutZ; with `shadow` (mode 13) the
    // pixels that pass darken the screen instead of being drawn.
    void DrawPalettedDepth(int x, int y, const GRect& source, float spriteDepth, bool flatZ,
                           std::optional<int> shadow);

    int width_ = 0, height_ = 0;
    bool paletted_ = false;
    // The planes: width x height values each, rows not padded.
    GVector<std::uint16_t> colour_;
    GVector<std::uint8_t> indices_;  // paletted pictures
    GVector<std::uint8_t> alpha_;
    GVector<std::uint16_t> z_;
    GVector<std::uint8_t> z8_;  // paletted pictures
    std::array<std::uint16_t, 256> palette_{};
    GVector<GEdge> edges_;
    int edgeState_ = 0;  // 0 not built, -1 built and empty, 1 built
};
