// A scene's pre-rendered background together with its depth picture: for
// every background pixel a depth byte tells how far above its own screen row
// the scenery there reaches, so that sprites behind a wall are hidden by it.
// Built once from two pictures (GFX_MakeBZ), kept in "SURFBZv01" files
// (".bgz") and loaded through the resource cache. One background is current
// at a time: the display's scene depth test reads its depth bytes.
#pragma once

#include "GSys/Core/GMem.h"

#include <array>
#include <functional>
#include <cstdint>
#include <string_view>
#include <vector>

#include "GSys/Cache/GCache.h"
#include "GSys/Pictures/GDisplay.h"

class GFile;

// The game's choices for backgrounds.
struct GBackgroundSettings {
    bool mapped = false;   // map the file instead of reading it
    bool zraster = false;  // clear depth bytes in a raster pattern
    // The raster, [row mod 8][column mod 8]: 0 clears the depth byte.
    std::array<int, 64> zrasterFlags{};
};

class GSurfBZ : public CacheObj {
public:
    // What the colour plane holds; 2 and 3 are the display format codes.
    enum PlaneKind : std::uint8_t { kPaletted = 1, k555 = PixelFormat::k555, k565 = PixelFormat::k565 };

    GSurfBZ() = default;
    ~GSurfBZ() override;

    // Makes the object from a background picture and a depth picture of the
    // same size, whose red channel gives the depth bytes. False (reported)
    // when either does not load or their sizes differ.
    bool Build(const char* backgroundPath, const char* depthPath, float zScale);
    // Writes the ".bgz" file through a temporary file beside it, so a failure
    // never leaves a half-written file. False (reported) when it cannot.
    bool Save(const char* path) const;
    bool Load() override;
    // Reads a ".bgz" file outside the cache (the editor's previews); false,
    // reported, when it cannot.
    bool LoadFrom(const char* path);
    void Unload() override;
    bool IsBackground() const override { return true; }
    // The whole background at (x, y), clipped; with showDepth the depth
    // bytes as grey instead of the colours.
    void Put(int x, int y, bool showDepth) const;

    int Width() const { return width_; }
    int Height() const { return height_; }
    float ZScale() const { return zScale_; }
    // The colour plane's layout: the file's kind, or after a conversion the
    // display's format code.
    int Kind() const { return kind_; }
    int BytesPerPixel() const { return bytesPerPixel_; }
    // Whether the planes are read in place from the mapped file.
    bool IsMapped() const { return stream_ != nullptr; }
    std::uint8_t Depth(int x, int y) const { return DepthPlane()[static_cast<std::size_t>(y) * width_ + x]; }
    const std::array<std::uint8_t, 768>& RgbPalette() const { return rgbPalette_; }
    // What the depth test reads while this is the current background.
    const GSceneDepth& Scene() const { return scene_; }

    // GD_LoadBackground: the background at the path made current, or null
    // (no background current) when the path is not a loadable ".bgz".
    static GSurfBZ* LoadBackground(std::string_view path);
    // GD_PutBackground: scrolls to (-x, -y) and draws the cache entry.
    static void PutBackground(int index, int x, int y, bool showDepth);
    // GD_Scroll: background pixel = screen position + scroll, for every
    // background from now on.
    static void Scroll(int x, int y);
    static int ScrollX();
    static int ScrollY();
    // GFX_MakeBZ: Build, then Save to outPath.
    static bool Make(const char* backgroundPath, const char* depthPath, float zScale, const char* outPath);
    // Where loads read the game's settings; defaults while none is set.
    static void SetSettings(std::function<GBackgroundSettings()> settings);
    // Mapped mode is decided from the settings at the first load; this lets
    // the next load decide again.
    static void ResetMappedMode();

private:
    // Each answers null, or why the file is refused.
    const char* ReadHeader(GFile& file);
    const char* ReadPlanes(GFile& file, bool mapped);
    void MakeDisplayPalette();
    void ConvertColours();
    void ApplyZRaster(const std::array<int, 64>& flags);
    void MakeCurrent();
    std::uint16_t PixelAt(std::size_t at, bool showDepth, const PixelFormat& format) const;
    std::size_t PlaneSize() const { return static_cast<std::size_t>(width_) * height_; }
    const std::uint8_t* DepthPlane() const { return data_ + PlaneSize() * (bytesPerPixel_ - 1); }

    int width_ = 0, height_ = 0;
    float zScale_ = 0;
    std::uint8_t kind_ = 0;
    std::uint8_t version_ = 1;
    int bytesPerPixel_ = 3;
    // Colour plane (u16 little-endian per pixel, or one palette index per
    // pixel), then one depth byte per pixel: in owned_ or in the mapped file.
    const std::uint8_t* data_ = nullptr;
    GVector<std::uint8_t> owned_;
    GFile* stream_ = nullptr;
    std::array<std::uint8_t, 768> rgbPalette_{};
    std::array<std::uint16_t, 256> displayPalette_{};
    GSceneDepth scene_;
};
