#include "GSys/Sprites/GSpr.h"

#include <algorithm>
#include <cstdio>

#include "GSys/Core/GError.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GFile.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Files/GMemFile.h"
#include "GSys/Files/GPack.h"
#include "GSys/Films/GSurfAVI.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Sprites/GAnimData.h"
#include "GSys/Sprites/GSprFormat.h"
#include "GSys/Sound/GSoundKit.h"
#include "platform/FileReplace.h"
#include "platform/PathResolver.h"

namespace {

GSpr* gLoading = nullptr;

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The file at `path`, from disk or a pack, whole in memory.
bool ReadFile(const std::string& path, GMemFile& out)
{
    GFile* file = GFileManager::Instance().Open(path.c_str(), "rb");
    if (!file)
        return false;
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(file->GetSize(), 0));
    auto* bytes = static_cast<std::uint8_t*>(G_ALLOC(size ? size : 1));
    const bool read = bytes && file->Read(bytes, size) == size;
    GFileManager::Instance().Close(file);
    if (!read) {
        GMem_Free(bytes);
        return false;
    }
    return out.Attach(bytes, size, true);
}

std::span<const std::uint8_t> BytesOf(const GMemFile& file)
{
    return {file.GetData(), file.Size()};
}

// A frame of the file as the engine draws it: an 8-bit surface with the
// sprite's palette, whose pixels a packed frame restores from the sprite
// data file when first drawn.
GUnique<GSurface> MakeFrame(const GSprFormat::Frame& in, bool packed, const std::array<std::uint16_t, 256>& palette)
{
    auto frame = G_MAKE_UNIQUE(GSurface);
    if (packed)
        frame->SetPacked(in.width, in.height, palette, &GAnimData::Instance(), in.offset, in.packedSize, in.hasZ);
    else
        frame->SetPaletted(in.width, in.height, in.indices, palette, in.depth);
    frame->hotX = in.hotX;
    frame->hotY = in.hotY;
    frame->zBase = in.zBase;
    frame->zDivisor = in.zDivisor;
    return frame;
}

int Cached(const std::string& name)
{
    return GCache::Instance().Register(name, [] () -> CacheObj* { return G_NEW(GSpr); }, nullptr, true, false);
}

}  // namespace

std::string GSpr::Name(std::string_view given)
{
    return GameName_Path(given);
}

int GSpr::Register(const std::string& path)
{
    return Cached(Name(path));
}

// "AnimData\\Hero.sp8" is the sprite "data/graphic/animdata/hero.sp8", served
// by "data/graphic/animdesc/hero.sp8" when that index loads.
int GSpr::RegisterNamed(std::string_view name)
{
    const std::string path = Name(GFileManager::Resolve(GFileManager::kGraphic, name));
    const std::size_t at = path.find("animdata");
    if (at != std::string::npos) {
        std::string described = path;
        described.replace(at, 8, "animdesc");
        const int index = Cached(GFileManager::ChangeExtension(described, "sp8"));
        if (index >= 0)
            return index;
    }
    return Cached(path);
}

int GSpr::AddScreenCopy(GRect area)
{
    const GBuffer16& screen = GDisplay::Instance().BackBuffer();
    area = {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, screen.width - 1),
            std::min(area.bottom, screen.height - 1)};
    GSpr* sprite = G_NEW(GSpr);
    if (sprite && screen.pixels)
        sprite->FromBuffer(screen, area);
    const int index = GCache::Instance().Add(sprite);
    if (index < 0)
        GMem_Delete(sprite);
    return index;
}

GSpr::~GSpr()
{
    if (gLoading == this)
        gLoading = nullptr;
}

GSpr* GSpr::Loading()
{
    return gLoading;
}

void GSpr::Unload()
{
    animations_.clear();
}

bool GSpr::Load()
{
    return LoadFrom(GetPath().Str());
}

bool GSpr::LoadFrom(const std::string& path)
{
    Unload();
    if (path.empty())
        return false;
    const std::string name = Name(path);
    const bool picture = Contains(name, ".iff") || Contains(name, ".bmp") || Contains(name, ".tga");
    std::string error;
    if (picture || Contains(name, ".avi") || Contains(name, ".flm")) {
        // A picture (trimmed) or a film: its one frame.
        GUnique<GSurface> frame;
        if (picture)
            frame = G_MAKE_UNIQUE(GSurface);
        else
            frame = G_MAKE_UNIQUE(GSurfAVI);
        frame->Load(path.c_str(), nullptr, picture);
        if (frame->Width() > 0) {
            animations_.push_back({"Default", 0, 0, 15, {}});
            animations_.back().frames.push_back(std::move(frame));
        }
    } else if (Contains(name, ".spl") || Contains(name, ".sp8")) {
        GMemFile file;
        const std::string sp8 = GFileManager::ChangeExtension(path, "sp8");
        if (ReadFile(sp8, file) && !ReadSP8(BytesOf(file), error))
            GSys_Error("GSpr: %s is malformed: %s", sp8.c_str(), error.c_str());
    } else if (Contains(name, ".spx")) {
        GMemFile file;
        if (ReadFile(path, file) && !ReadSPX(file, error))
            GSys_Error("GSpr: %s is malformed: %s", path.c_str(), error.c_str());
    }
    if (animations_.empty())
        return false;
    kit = Contains(name, "data/graphic/animdata") || Contains(name, "data/graphic/animdesc")
              ? GSoundKit::Find(GFileManager::ChangeExtension(path, "snd"))
              : GSoundKit::Load(GFileManager::ChangeExtension(path, "snd").c_str(), true);
    RunScripts(path);
    return true;
}

bool GSpr::LoadBytes(std::string_view bytes)
{
    Unload();
    std::string error;
    if (ReadSP8({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, error))
        return !animations_.empty();
    GSys_Error("GSpr: the sprite in memory is malformed: %s", error.c_str());
    return false;
}

// hero_walk_n.sp8 runs hero_walk_n.inf, hero.inf and hero_walk.inf.
void GSpr::RunScripts(const std::string& path)
{
    GSpr* previous = gLoading;
    gLoading = this;
    LuaDoFile(GFileManager::ChangeExtension(path, "inf").c_str());
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t first = path.find('_', slash == std::string::npos ? 0 : slash + 1);
    if (first != std::string::npos) {
        LuaDoFile((path.substr(0, first) + ".inf").c_str());
        const std::size_t second = path.find('_', first + 1);
        if (second != std::string::npos)
            LuaDoFile((path.substr(0, second) + ".inf").c_str());
    }
    gLoading = previous;
}

bool GSpr::ReadSP8(std::span<const std::uint8_t> bytes, std::string& error)
{
    GSprFormat file;
    if (!GSprFormat::Read(bytes, file, error))
        return false;
    rgbPalette_ = file.palette;
    const PixelFormat& format = GDisplay::Instance().Format();
    for (int i = 0; i < 256; ++i)
        palette_[i] = format.Pack(rgbPalette_[i * 3], rgbPalette_[i * 3 + 1], rgbPalette_[i * 3 + 2]);
    const bool packed = file.layout == GSprFormat::Layout::Indexed;
    for (const GSprFormat::Animation& in : file.animations) {
        GAnimation& animation = animations_.emplace_back();
        animation.name = in.name;
        animation.fps = in.fps;
        for (const GSprFormat::Frame& frame : in.frames)
            animation.frames.push_back(MakeFrame(frame, packed, palette_));
    }
    return true;
}

// Each frame is a surface record, read by the surface from the same bytes.
bool GSpr::ReadSPX(GMemFile& file, std::string& error)
{
    GVector<GVector<GUnique<GSurface>>> frames;
    GVector<GSprFormat::Animation> read;
    const bool whole = GSprFormat::ReadSpx(BytesOf(file), read, [&](std::size_t animation, ByteReader& in) {
        auto frame = G_MAKE_UNIQUE(GSurface);
        file.Seek(static_cast<std::int64_t>(in.Position()), 0);
        frame->Load(nullptr, &file, false);
        if (frame->Width() <= 0 || !in.Seek(static_cast<std::size_t>(file.Tell())))
            return false;
        frames.resize(std::max(frames.size(), animation + 1));
        frames[animation].push_back(std::move(frame));
        return true;
    }, error);
    if (!whole)
        return false;
    frames.resize(read.size());
    for (std::size_t a = 0; a < read.size(); ++a)
        animations_.push_back({read[a].name, 0, 0, read[a].fps, std::move(frames[a])});
    return true;
}

const GAnimation* GSpr::Animation(int index) const
{
    index %= 65536;
    return index >= 0 && index < AnimationCount() ? &animations_[static_cast<std::size_t>(index)] : nullptr;
}

GAnimation* GSpr::Animation(int index)
{
    return const_cast<GAnimation*>(static_cast<const GSpr*>(this)->Animation(index));
}

GSurface* GSpr::GetFrame(int animation, int frame) const
{
    const GAnimation* a = Animation(animation);
    frame %= 65536;
    if (!a || frame < 0 || frame >= static_cast<int>(a->frames.size()))
        return nullptr;
    return a->frames[static_cast<std::size_t>(frame)].get();
}

int GSpr::PutFrame(int x, int y, int animation, int frame, int mode, const GRect* source, bool absolute, int value)
{
    GSurface* surface = GetFrame(animation, frame);
    if (!surface)
        return kPutNothing;
    if (absolute)
        return surface->Put(x, y, mode, source, true, value);
    const GAnimation* a = Animation(animation);
    return surface->Put(GSurface_Shift(x, a->offsetX), GSurface_Shift(y, a->offsetY), mode, source, false, value);
}

namespace {

// The copies k of a row of `count` copies `size` pixels apart, the first at
// `start` and each drawn `shift` pixels from its place, that can reach the
// clip's span [low, high): [first, end).
std::pair<std::int64_t, std::int64_t> VisibleCopies(std::int64_t start, std::int64_t size, std::int64_t shift,
                                                    std::int64_t count, int low, int high)
{
    // Copy k covers [start + k * size + shift, ... + size).
    const auto ceilDiv = [](std::int64_t a, std::int64_t b) { return a >= 0 ? (a + b - 1) / b : -(-a / b); };
    const std::int64_t first = std::max<std::int64_t>(0, ceilDiv(low - shift - size + 1 - start, size));
    const std::int64_t end = std::min<std::int64_t>(count, ceilDiv(high - shift - start, size));
    return {first, std::max(first, end)};
}

}  // namespace

void GSpr::FillArea(const GRect& area, int animation, int frame, int mode, bool absolute)
{
    const GSurface* surface = GetFrame(animation, frame);
    if (!surface || surface->Width() <= 0 || surface->Height() <= 0 || !GDisplay::Instance().IsReady())
        return;
    const std::int64_t w = surface->Width(), h = surface->Height();
    const GAnimation* a = Animation(animation);
    // Where a copy lands relative to its place (the animation's offset less
    // the hot spot, or nothing for absolute placement); far enough from the
    // int range that no sum below overflows.
    const std::int64_t shiftX = absolute ? 0 : std::int64_t{a->offsetX} - surface->hotX;
    const std::int64_t shiftY = absolute ? 0 : std::int64_t{a->offsetY} - surface->hotY;
    const std::int64_t columns = (std::int64_t{area.right} - area.left + w - 1) / w;
    const std::int64_t rows = (std::int64_t{area.bottom} - area.top + h - 1) / h;
    const GRect& clip = GDisplay::Instance().Clip();
    const auto [firstColumn, endColumn] = VisibleCopies(area.left, w, shiftX, columns, clip.left, clip.right);
    const auto [firstRow, endRow] = VisibleCopies(area.top, h, shiftY, rows, clip.top, clip.bottom);
    for (std::int64_t r = firstRow; r < endRow; ++r) {
        const std::int64_t y = area.top + r * h;
        for (std::int64_t c = firstColumn; c < endColumn; ++c) {
            const std::int64_t x = area.left + c * w;
            const GRect piece{0, 0, static_cast<int>(std::min(w, area.right - x)), static_cast<int>(std::min(h, area.bottom - y))};
            PutFrame(static_cast<int>(x), static_cast<int>(y), animation, frame, mode, &piece, absolute, 50);
        }
    }
}

void GSpr::PutGrid(int x, int y, int animation, std::int64_t columns, std::int64_t rows, int mode, int value,
                   const std::function<int(std::int64_t tile)>& frameOf)
{
    const GSurface* tile = GetFrame(0, 0);
    if (!tile || tile->Width() <= 0 || tile->Height() <= 0 || !GDisplay::Instance().IsReady())
        return;
    const std::int64_t w = tile->Width(), h = tile->Height();
    const GRect& clip = GDisplay::Instance().Clip();
    const auto [firstColumn, endColumn] = VisibleCopies(x, w, 0, columns, clip.left, clip.right);
    const auto [firstRow, endRow] = VisibleCopies(y, h, 0, rows, clip.top, clip.bottom);
    for (std::int64_t r = firstRow; r < endRow; ++r) {
        for (std::int64_t c = firstColumn; c < endColumn; ++c) {
            const int frame = frameOf(r * columns + c + 1);
            if (frame >= 0)
                PutFrame(static_cast<int>(x + c * w), static_cast<int>(y + r * h), animation, frame, mode, nullptr, true,
                         value);
        }
    }
}

int GSpr::PutFrameZ(int x, int y, int z, int animation, int frame, int mode, int value)
{
    GSurface* surface = GetFrame(animation, frame);
    if (!surface)
        return kPutNothing;
    const GAnimation* a = Animation(animation);
    const int depth = GSurface_Shift(z, -std::int64_t{a->offsetY});
    return surface->PutZ(GSurface_Shift(x, a->offsetX), GSurface_Shift(y, a->offsetY), depth, mode, nullptr, value);
}

bool GSpr::HitTest(int animation, int frame, bool absolute, int x, int y) const
{
    const GSurface* surface = GetFrame(animation, frame);
    if (!surface)
        return false;
    const GAnimation* a = Animation(animation);
    if (absolute)
        return surface->HitTest(x, y, true);
    return surface->HitTest(GSurface_Shift(x, -std::int64_t{a->offsetX}), GSurface_Shift(y, -std::int64_t{a->offsetY}),
                            false);
}

int GSpr::FindAnimation(const std::string& name) const
{
    const std::string wanted = GameName_Lower(name);
    for (std::size_t i = 0; i < animations_.size(); ++i)
        if (GameName_Lower(animations_[i].name) == wanted)
            return static_cast<int>(i);
    return -1;
}

void GSpr::SetFPSAll(int fps)
{
    for (GAnimation& a : animations_)
        a.fps = fps;
}

void GSpr::FromBuffer(const GBuffer16& buffer, const GRect& area)
{
    Unload();
    auto frame = G_MAKE_UNIQUE(GSurface);
    if (area.Width() > 0 && area.Height() > 0)
        frame->CaptureFrom({buffer.Row(area.top) + area.left, area.Width(), area.Height(), buffer.pitch});
    animations_.push_back({"Default", 0, 0, 15, {}});
    animations_.back().frames.push_back(std::move(frame));
}

bool GSpr::WriteIndex(const std::string& path, std::FILE* data) const
{
    GSprFormat index;
    index.layout = GSprFormat::Layout::Indexed;
    index.palette = rgbPalette_;
    for (const GAnimation& a : animations_) {
        GSprFormat::Animation& animation = index.animations.emplace_back();
        animation.name = a.name;
        animation.fps = static_cast<std::uint16_t>(a.fps);
        for (const auto& frame : a.frames) {
            if (!frame->IsPaletted() || !frame->Indices())
                return false;
            const std::size_t n = static_cast<std::size_t>(frame->Width()) * frame->Height();
            const std::uint8_t* depth = frame->Depth8();
            GVector<std::uint8_t> block;
            if (!GSprFormat::Pack({frame->Indices(), n}, {depth, depth ? n : 0}, block))
                return false;
            const std::int64_t offset = ftello(data);
            if (std::fwrite(block.data(), 1, block.size(), data) != block.size())
                return false;
            GSprFormat::Frame& record = animation.frames.emplace_back();
            record.width = static_cast<std::uint16_t>(frame->Width());
            record.height = static_cast<std::uint16_t>(frame->Height());
            record.hotX = frame->hotX;
            record.hotY = frame->hotY;
            record.hasZ = depth != nullptr;
            record.zBase = frame->zBase;
            record.zDivisor = frame->zDivisor;
            record.offset = offset;
            record.packedSize = static_cast<std::uint32_t>(block.size());
        }
    }
    std::string reason;
    const std::string bytes = index.Bytes(&reason);
    if (bytes.empty())
        reason = path + ": " + reason;
    else if (FileReplace_Write(PathResolver::instance().forWrite(path), bytes, &reason))
        return true;
    GSys_WriteError("cannot write %s", reason.c_str());
    return false;
}
