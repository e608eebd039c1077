#include "GSys/Pictures/GSurfBZ.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "GSys/Core/ByteReader.h"
#include "GSys/Core/GError.h"
#include "GSys/Core/GNumber.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Files/GMemFile.h"
#include "GSys/Pictures/GSurface.h"
#include "GSys/Pictures/Import/GImport.h"
#include "platform/FileReplace.h"
#include "platform/GameName.h"
#include "platform/PathResolver.h"

namespace {

// "SURFBZv01" file: a 20-byte chunk header (name, u32 start offset, u32 size
// from the start to the end of the file), kind, version byte, u16 width,
// u16 height, f32 depth scale; the palette when kind is 1; then the planes.
constexpr std::size_t kChunkHeaderSize = 20;
constexpr std::size_t kHeaderSize = kChunkHeaderSize + 10;
constexpr std::size_t kPaletteSize = 768;
constexpr char kMagic[] = "SURFBZv01";
// Where mapped mode puts a file it finds only in a pack.
constexpr char kExtracted[] = "data.tmp";

// Shared by every background: the scroll survives a change of background.
int gScrollX = 0, gScrollY = 0;
// The background whose scene depth the display reads, or null.
GSurfBZ* gCurrent = nullptr;
// -1 until the first load reads "bug.background_mapping".
int gMappedMode = -1;
std::function<GBackgroundSettings()> gSettings;

void Put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

GBackgroundSettings Settings()
{
    return gSettings ? gSettings() : GBackgroundSettings{};
}

bool MappedMode()
{
    if (gMappedMode < 0)
        gMappedMode = Settings().mapped ? 1 : 0;
    return gMappedMode == 1;
}

// Mapped mode maps the file from disk; one found only in a pack is first
// extracted to "data.tmp". That name is removed at once: the mapping outlives
// it, and the next extraction makes a new file instead of overwriting one
// still mapped.
GFile* OpenData(const char* path, bool mapped)
{
    GFileManager& files = GFileManager::Instance();
    if (!mapped)
        return files.Open(path, "rb");
    if (GFile* file = files.Open(path, "rm"))
        return file;
    GFile* file = files.ExtractFile(path, kExtracted) ? files.Open(kExtracted, "rm") : nullptr;
    std::remove(PathResolver::instance().resolve(kExtracted).c_str());
    PathResolver::instance().invalidate();
    return file;
}

// The red, green, blue palette of an 8-bit BMP, the one kind of paletted
// picture: a surface keeps only its display colours.
std::array<std::uint8_t, kPaletteSize> RgbPaletteOf(const char* path)
{
    GFile file;
    GVector<std::uint8_t> bytes;
    if (file.Open(path, "rb")) {
        bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(file.GetSize(), 0)));
        bytes.resize(file.Read(bytes.data(), bytes.size()));
    }
    GRawImage image;
    ImportBMP(bytes, GDisplay::Instance().Format(), image);
    return image.rgbPalette;
}

}  // namespace

GSurfBZ::~GSurfBZ()
{
    Unload();
}

bool GSurfBZ::Build(const char* backgroundPath, const char* depthPath, float zScale)
{
    Unload();
    GSurface background, depth;
    background.Load(backgroundPath, nullptr, false);
    if (background.Width() == 0) {
        GSys_Error("Error Loading: %s", backgroundPath);
        return false;
    }
    depth.Load(depthPath, nullptr, false);
    if (depth.Width() == 0) {
        GSys_Error("Error Loading: %s", depthPath);
        return false;
    }
    if (background.Width() != depth.Width() || background.Height() != depth.Height()) {
        GSys_Error("Back and Zbuf dimensions is not the same !!!");
        return false;
    }
    const PixelFormat& format = GDisplay::Instance().Format();
    width_ = background.Width();
    height_ = background.Height();
    zScale_ = zScale;
    kind_ = static_cast<std::uint8_t>(background.IsPaletted() ? int{kPaletted} : format.code);
    version_ = 1;
    bytesPerPixel_ = kind_ == kPaletted ? 2 : 3;
    owned_.assign(PlaneSize() * bytesPerPixel_, 0);
    if (kind_ == kPaletted) {
        std::copy_n(background.Indices(), PlaneSize(), owned_.data());
        rgbPalette_ = RgbPaletteOf(backgroundPath);
        MakeDisplayPalette();
    } else {
        for (std::size_t i = 0; i < PlaneSize(); ++i)
            Put16(&owned_[2 * i], background.Pixels()[i]);
    }
    std::uint8_t* depthPlane = owned_.data() + PlaneSize() * (bytesPerPixel_ - 1);
    for (std::size_t i = 0; i < PlaneSize(); ++i)
        depthPlane[i] = format.Red(depth.IsPaletted() ? depth.Palette()[depth.Indices()[i]] : depth.Pixels()[i]);
    data_ = owned_.data();
    scene_ = {DepthPlane(), width_, height_, gScrollX, gScrollY, zScale_};
    return true;
}

bool GSurfBZ::Save(const char* path) const
{
    if (!data_)
        return false;
    const std::size_t palette = kind_ == kPaletted ? kPaletteSize : 0;
    const std::size_t planes = PlaneSize() * bytesPerPixel_;
    GVector<std::uint8_t> file(kHeaderSize + palette + planes, 0);
    std::memcpy(file.data(), kMagic, sizeof kMagic);
    Put32(&file[16], static_cast<std::uint32_t>(file.size()));  // the start offset (bytes 12-15) is 0
    file[20] = kind_;
    file[21] = version_;
    // Pictures are at most 16384 pixels a side (the importers' limit).
    Put16(&file[22], static_cast<std::uint16_t>(width_));
    Put16(&file[24], static_cast<std::uint16_t>(height_));
    Put32(&file[26], std::bit_cast<std::uint32_t>(zScale_));
    std::copy_n(rgbPalette_.data(), palette, &file[kHeaderSize]);
    std::copy_n(data_, planes, &file[kHeaderSize + palette]);

    if (FileReplace_Write(PathResolver::instance().forWrite(path), file))
        return true;
    GSys_Error("Cannot write: %s", path);
    return false;
}

bool GSurfBZ::Load()
{
    return LoadFrom(GetPath().c_str());
}

bool GSurfBZ::LoadFrom(const char* path)
{
    Unload();
    const bool mapped = MappedMode();
    GFile* file = OpenData(path, mapped);
    const char* error = file ? ReadHeader(*file) : "cannot open the file";
    if (!error)
        error = ReadPlanes(*file, mapped);
    if (!stream_)
        GFileManager::Instance().Close(file);
    if (error) {
        Unload();
        GSys_Error("Error Loading: %s (%s)", path, error);
        return false;
    }
    scene_ = {DepthPlane(), width_, height_, gScrollX, gScrollY, zScale_};
    return true;
}

const char* GSurfBZ::ReadHeader(GFile& file)
{
    std::uint8_t head[kHeaderSize];
    if (file.Read(head, sizeof head) != sizeof head)
        return "truncated header";
    const auto fileSize = static_cast<std::uint64_t>(std::max<std::int64_t>(file.GetSize(), 0));
    if (std::uint64_t{LoadLE32(head + 12)} + LoadLE32(head + 16) > fileSize)
        return "chunk runs past the end";
    kind_ = head[20];
    version_ = head[21];
    width_ = LoadLE16(head + 22);
    height_ = LoadLE16(head + 24);
    zScale_ = std::bit_cast<float>(LoadLE32(head + 26));
    if (kind_ != kPaletted && kind_ != k555 && kind_ != k565)
        return "unknown colour kind";
    if (width_ == 0 || height_ == 0)
        return "empty picture";
    if (!std::isfinite(zScale_))
        return "depth scale is not a number";
    bytesPerPixel_ = kind_ == kPaletted ? 2 : 3;
    if (kind_ == kPaletted) {
        if (file.Read(rgbPalette_.data(), kPaletteSize) != kPaletteSize)
            return "truncated palette";
        MakeDisplayPalette();
    }
    const auto position = static_cast<std::uint64_t>(std::max<std::int64_t>(file.Tell(), 0));
    if (PlaneSize() * bytesPerPixel_ > fileSize - std::min(position, fileSize))
        return "pixels run past the end";
    return nullptr;
}

const char* GSurfBZ::ReadPlanes(GFile& file, bool mapped)
{
    const GBackgroundSettings settings = Settings();
    const bool raster = settings.zraster;
    const bool sameLayout = kind_ == kPaletted || kind_ == GDisplay::Instance().Format().code;
    // Mapped bytes are read-only: used in place only when nothing changes them.
    auto* memory = mapped ? dynamic_cast<GMemFile*>(&file) : nullptr;
    if (memory && sameLayout && !raster) {
        stream_ = &file;
        data_ = memory->GetCurrent();
        return nullptr;
    }
    owned_.resize(PlaneSize() * bytesPerPixel_);
    if (file.Read(owned_.data(), owned_.size()) != owned_.size())
        return "cannot read the pixels";
    data_ = owned_.data();
    if (!sameLayout)
        ConvertColours();
    if (raster)
        ApplyZRaster(settings.zrasterFlags);
    return nullptr;
}

void GSurfBZ::MakeDisplayPalette()
{
    const PixelFormat& format = GDisplay::Instance().Format();
    for (std::size_t i = 0; i < displayPalette_.size(); ++i)
        displayPalette_[i] = format.Pack(rgbPalette_[3 * i], rgbPalette_[3 * i + 1], rgbPalette_[3 * i + 2]);
}

void GSurfBZ::ConvertColours()
{
    // From the layout the file was made on, whichever of the two it is.
    const PixelFormat from = kind_ == k555 ? PixelFormat::RGB555() : PixelFormat::RGB565();
    const PixelFormat& to = GDisplay::Instance().Format();
    for (std::size_t i = 0; i < PlaneSize(); ++i) {
        const std::uint16_t p = LoadLE16(&owned_[2 * i]);
        Put16(&owned_[2 * i], to.Pack(from.Red(p), from.Green(p), from.Blue(p)));
    }
    kind_ = static_cast<std::uint8_t>(to.code);
}

void GSurfBZ::ApplyZRaster(const std::array<int, 64>& flags)
{
    // A cleared byte never hides anything, so sprites show through the gaps.
    std::uint8_t* depth = owned_.data() + PlaneSize() * (bytesPerPixel_ - 1);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (flags[(y % 8) * 8 + x % 8] == 0)
                depth[static_cast<std::size_t>(y) * width_ + x] = 0;
}

void GSurfBZ::Unload()
{
    GDisplay& display = GDisplay::Instance();
    if (display.sceneDepth == &scene_)
        display.sceneDepth = nullptr;
    if (gCurrent == this)
        gCurrent = nullptr;
    GFileManager::Instance().Close(stream_);
    stream_ = nullptr;
    owned_ = {};
    data_ = nullptr;
    width_ = height_ = 0;
    bytesPerPixel_ = 3;
    scene_ = {};
}

std::uint16_t GSurfBZ::PixelAt(std::size_t at, bool showDepth, const PixelFormat& format) const
{
    if (showDepth) {
        const std::uint8_t d = DepthPlane()[at];
        return format.Pack(d, d, d);
    }
    return kind_ == kPaletted ? displayPalette_[data_[at]] : LoadLE16(data_ + 2 * at);
}

void GSurfBZ::Put(int x, int y, bool showDepth) const
{
    const GDisplay& display = GDisplay::Instance();
    if (!data_ || !display.IsReady())
        return;
    const GRect& clip = display.Clip();
    const int left = std::max(x, clip.left), top = std::max(y, clip.top);
    const auto right = static_cast<int>(std::min<std::int64_t>(std::int64_t{x} + width_, clip.right));
    const auto bottom = static_cast<int>(std::min<std::int64_t>(std::int64_t{y} + height_, clip.bottom));
    const PixelFormat& format = display.Format();
    for (int row = top; row < bottom; ++row) {
        std::uint16_t* dst = display.Target().Row(row);
        const std::size_t rowStart = static_cast<std::size_t>(row - y) * width_;
        // The common case, 16-bit colours, is a copy of the row's bytes.
        if (!showDepth && kind_ != kPaletted && right > left) {
            std::memcpy(dst + left, data_ + 2 * (rowStart + (left - x)), static_cast<std::size_t>(right - left) * 2);
            continue;
        }
        for (int column = left; column < right; ++column)
            dst[column] = PixelAt(rowStart + (column - x), showDepth, format);
    }
}

void GSurfBZ::MakeCurrent()
{
    gCurrent = this;
    scene_.scrollX = gScrollX;
    scene_.scrollY = gScrollY;
    GDisplay& display = GDisplay::Instance();
    display.sceneDepth = &scene_;
    display.backgroundIndex = Index();
}

GSurfBZ* GSurfBZ::LoadBackground(std::string_view path)
{
    const std::string lower = GameName_Lower(path);
    Scroll(0, 0);
    GCache& cache = GCache::Instance();
    CacheObj* entry = nullptr;
    if (lower.find(".bgz") != std::string::npos)
        entry = cache.Peek(cache.Register(lower, [] { return static_cast<CacheObj*>(G_NEW(GSurfBZ)); }, nullptr,
                                          true));
    if (!entry || !entry->IsBackground() || !entry->IsLoaded()) {
        GDisplay& display = GDisplay::Instance();
        display.backgroundIndex = -1;
        display.sceneDepth = nullptr;
        gCurrent = nullptr;
        return nullptr;
    }
    auto* background = static_cast<GSurfBZ*>(entry);
    background->MakeCurrent();
    return background;
}

void GSurfBZ::PutBackground(int index, int x, int y, bool showDepth)
{
    Scroll(GSys_SatNeg(x), GSys_SatNeg(y));
    CacheObj* entry = GCache::Instance().Get(index);
    if (!entry || !entry->IsBackground())
        return;
    auto* background = static_cast<GSurfBZ*>(entry);
    // The current background unloaded by the cache and loaded again here
    // takes its place in the depth test again.
    if (index == GDisplay::Instance().backgroundIndex && gCurrent != background)
        background->MakeCurrent();
    background->Put(x, y, showDepth);
}

void GSurfBZ::Scroll(int x, int y)
{
    gScrollX = x;
    gScrollY = y;
    if (gCurrent) {
        gCurrent->scene_.scrollX = x;
        gCurrent->scene_.scrollY = y;
    }
}

int GSurfBZ::ScrollX()
{
    return gScrollX;
}

int GSurfBZ::ScrollY()
{
    return gScrollY;
}

bool GSurfBZ::Make(const char* backgroundPath, const char* depthPath, float zScale, const char* outPath)
{
    GSurfBZ surface;
    return surface.Build(backgroundPath, depthPath, zScale) && surface.Save(outPath);
}

void GSurfBZ::SetSettings(std::function<GBackgroundSettings()> settings)
{
    gSettings = std::move(settings);
}

void GSurfBZ::ResetMappedMode()
{
    gMappedMode = -1;
}
