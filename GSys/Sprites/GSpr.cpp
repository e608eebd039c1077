#include "GSys/Sprites/GSpr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <zlib.h>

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
#include "GSys/Sound/GSoundKit.h"
#include "platform/FileReplace.h"
#include "platform/PathResolver.h"

namespace {

GSpr* gLoading = nullptr;

// Little-endian fields read from a file held in memory; any read past its
// end marks the reader failed and gives zeros.
class Reader {
public:
    explicit Reader(GMemFile& file) : file_(file) {}
    template <typename T>
    T Get()
    {
        T value{};
        if (ok_ && file_.Read(&value, sizeof value) != sizeof value)
            ok_ = false;
        return ok_ ? value : T{};
    }
    bool Bytes(void* out, std::size_t count)
    {
        ok_ = ok_ && file_.Read(out, count) == count;
        return ok_;
    }
    GVector<std::uint8_t> Plane(std::size_t count)
    {
        // Checked first, so a forged size never allocates more than the file holds.
        if (!ok_ || count > Remaining()) {
            ok_ = false;
            return {};
        }
        GVector<std::uint8_t> bytes(count);
        Bytes(bytes.data(), count);
        return bytes;
    }
    std::string Name()
    {
        char name[50] = {};
        Bytes(name, sizeof name);
        return std::string(name, strnlen(name, sizeof name));
    }
    // A chunk header; answers where the chunk ends (0 when not recorded).
    std::int64_t Chunk()
    {
        std::uint8_t head[20];
        if (!Bytes(head, sizeof head))
            return 0;
        std::uint32_t start, size;
        std::memcpy(&start, head + 12, 4);
        std::memcpy(&size, head + 16, 4);
        return size ? static_cast<std::int64_t>(start) + size : 0;
    }
    // Unread bytes of a chunk are skipped; an end past the file is an error.
    void SkipTo(std::int64_t end)
    {
        if (!end)
            return;
        if (end > file_.GetSize() || end < file_.Tell())
            ok_ = false;
        else
            file_.Seek(end, 0);
    }
    void Fail() { ok_ = false; }
    std::size_t Remaining() const { return file_.Size() - static_cast<std::size_t>(std::max<std::int64_t>(file_.Tell(), 0)); }
    bool Ok() const { return ok_; }

private:
    GMemFile& file_;
    bool ok_ = true;
};

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The animations of a sprite file: their count, then each a chunk with its
// name, rate and frames; `readFrame` reads one frame (null: the file is bad).
template <typename ReadFrame>
bool ReadAnimations(Reader& in, GVector<GAnimation>& animations, ReadFrame readFrame)
{
    const auto count = in.Get<std::uint32_t>();
    // Each animation takes at least its header, name, rate and count.
    if (count > in.Remaining() / 74)
        in.Fail();
    for (std::uint32_t a = 0; a < count && in.Ok(); ++a) {
        const std::int64_t end = in.Chunk();
        GAnimation animation;
        animation.name = in.Name();
        animation.fps = in.Get<std::uint16_t>();
        const auto frames = in.Get<std::uint16_t>();
        for (int f = 0; f < frames && in.Ok(); ++f) {
            GUnique<GSurface> frame = readFrame();
            if (!frame)
                in.Fail();
            else
                animation.frames.push_back(std::move(frame));
        }
        in.SkipTo(end);
        animations.push_back(std::move(animation));
    }
    if (!in.Ok())
        animations.clear();
    return in.Ok();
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

template <typename T>
void Append(GVector<std::uint8_t>& out, T value)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

void AppendChunk(GVector<std::uint8_t>& out, const char* magic)
{
    char head[12] = {};
    std::strncpy(head, magic, sizeof head - 1);
    out.insert(out.end(), head, head + sizeof head);
    Append<std::uint32_t>(out, static_cast<std::uint32_t>(out.size() - sizeof head));
    Append<std::uint32_t>(out, 0);
}

// Writes the chunk's size once its body is written.
void CloseChunk(GVector<std::uint8_t>& out, std::size_t start)
{
    const auto size = static_cast<std::uint32_t>(out.size() - start);
    std::memcpy(&out[start + 16], &size, 4);
}

}  // namespace

int GSpr::Register(const std::string& path)
{
    return GCache::Instance().Register(path, [] () -> CacheObj* { return G_NEW(GSpr); }, nullptr, true, false);
}

// The resolved path is brought under the tree's rule here, once: the cache's
// key, the sound kit's name and the checks of LoadFrom all see the same
// lowered, slashed path, so "AnimData\\Hero.sp8" is the sprite "animdata/hero.sp8".
int GSpr::RegisterNamed(std::string_view name)
{
    const std::string path = GameName_Path(GFileManager::Resolve(GFileManager::kGraphic, name));
    const std::size_t at = path.find("animdata");
    if (at != std::string::npos) {
        std::string described = path;
        described.replace(at, 8, "animdesc");
        const int index = Register(GFileManager::ChangeExtension(described, "sp8"));
        if (index >= 0)
            return index;
    }
    return Register(path);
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
    const std::string lower = GameName_Lower(path);
    const bool picture = Contains(lower, ".iff") || Contains(lower, ".bmp") || Contains(lower, ".tga");
    if (picture || Contains(lower, ".avi") || Contains(lower, ".flm")) {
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
    } else if (Contains(lower, ".spl") || Contains(lower, ".sp8")) {
        GMemFile file;
        const std::string sp8 = GFileManager::ChangeExtension(path, "sp8");
        if (ReadFile(sp8, file)) {
            bool sound = Contains(lower, "animdesc/") && ReadSP8(file, true);
            if (animations_.empty() && file.Seek(0, 0) == 0)
                sound = ReadSP8(file, false);
            if (!sound)
                GSys_Error("GSpr: %s is malformed", sp8.c_str());
        }
    } else if (Contains(lower, ".spx")) {
        GMemFile file;
        if (ReadFile(path, file) && !ReadSPX(file))
            GSys_Error("GSpr: %s is malformed", path.c_str());
    }
    if (animations_.empty())
        return false;
    kit = Contains(lower, "data/graphic/animdata") || Contains(lower, "data/graphic/animdesc")
              ? GSoundKit::Find(GFileManager::ChangeExtension(path, "snd"))
              : GSoundKit::Load(GFileManager::ChangeExtension(path, "snd").c_str(), true);
    RunScripts(path);
    return true;
}

bool GSpr::LoadBytes(std::string_view bytes)
{
    Unload();
    GMemFile file;
    const bool read = file.Attach(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), false) &&
                      ReadSP8(file, false);
    return read && !animations_.empty();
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

bool GSpr::ReadSP8(GMemFile& file, bool index)
{
    Reader in(file);
    in.Chunk();
    in.Bytes(rgbPalette_.data(), rgbPalette_.size());
    const PixelFormat& format = GDisplay::Instance().Format();
    for (int i = 0; i < 256; ++i)
        palette_[i] = format.Pack(rgbPalette_[i * 3], rgbPalette_[i * 3 + 1], rgbPalette_[i * 3 + 2]);
    return ReadAnimations(in, animations_, [&]() -> GUnique<GSurface> {
        const int w = in.Get<std::uint16_t>(), h = in.Get<std::uint16_t>();
        const auto hx = in.Get<std::int32_t>(), hy = in.Get<std::int32_t>();
        auto frame = G_MAKE_UNIQUE(GSurface);
        if (index) {
            const bool hasZ = in.Get<std::uint8_t>() != 0;
            frame->zBase = in.Get<std::uint16_t>();
            frame->zDivisor = in.Get<float>();
            const auto offset = in.Get<std::int64_t>();
            const auto size = in.Get<std::uint32_t>();
            frame->SetPacked(w, h, palette_, &GAnimData::Instance(), offset, size, hasZ);
            // The index keeps hot spots as 16-bit values.
            frame->hotX = static_cast<std::int16_t>(hx);
            frame->hotY = static_cast<std::int16_t>(hy);
            return in.Ok() ? std::move(frame) : nullptr;
        }
        const std::size_t pixels = static_cast<std::size_t>(w) * h;
        GVector<std::uint8_t> indices = in.Plane(pixels);
        GVector<std::uint8_t> depth;
        if (in.Get<std::uint8_t>() != 0) {
            frame->zBase = static_cast<std::uint16_t>(in.Get<std::uint32_t>());
            frame->zDivisor = in.Get<float>();
            depth = in.Plane(pixels);
        }
        if (!in.Ok())
            return nullptr;
        frame->SetPaletted(w, h, indices, palette_, depth);
        frame->hotX = hx;
        frame->hotY = hy;
        return frame;
    });
}

bool GSpr::ReadSPX(GMemFile& file)
{
    Reader in(file);
    in.Chunk();
    return ReadAnimations(in, animations_, [&]() -> GUnique<GSurface> {
        auto frame = G_MAKE_UNIQUE(GSurface);
        frame->Load(nullptr, &file, false);
        return frame->Width() > 0 ? std::move(frame) : nullptr;
    });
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
    GVector<std::uint8_t> out;
    AppendChunk(out, "SP8v01");
    out.insert(out.end(), rgbPalette_.begin(), rgbPalette_.end());
    Append<std::uint32_t>(out, static_cast<std::uint32_t>(animations_.size()));
    for (const GAnimation& a : animations_) {
        const std::size_t start = out.size();
        AppendChunk(out, "ANMv01");
        char name[50] = {};
        std::strncpy(name, a.name.c_str(), sizeof name - 1);
        out.insert(out.end(), name, name + sizeof name);
        Append<std::uint16_t>(out, static_cast<std::uint16_t>(a.fps));
        Append<std::uint16_t>(out, static_cast<std::uint16_t>(a.frames.size()));
        for (const auto& frame : a.frames) {
            if (!frame->IsPaletted() || !frame->Indices())
                return false;
            const std::size_t n = static_cast<std::size_t>(frame->Width()) * frame->Height();
            GVector<std::uint8_t> planes(frame->Indices(), frame->Indices() + n);
            if (frame->Depth8())
                planes.insert(planes.end(), frame->Depth8(), frame->Depth8() + n);
            uLongf packedSize = compressBound(planes.size());
            GVector<std::uint8_t> packed(packedSize);
            if (compress2(packed.data(), &packedSize, planes.data(), planes.size(), 9) != Z_OK)
                return false;
            const std::int64_t offset = ftello(data);
            if (std::fwrite(packed.data(), 1, packedSize, data) != packedSize)
                return false;
            Append<std::uint16_t>(out, static_cast<std::uint16_t>(frame->Width()));
            Append<std::uint16_t>(out, static_cast<std::uint16_t>(frame->Height()));
            Append<std::int32_t>(out, frame->hotX);
            Append<std::int32_t>(out, frame->hotY);
            Append<std::uint8_t>(out, frame->Depth8() ? 1 : 0);
            Append<std::uint16_t>(out, frame->zBase);
            Append<float>(out, frame->zDivisor);
            Append<std::int64_t>(out, offset);
            Append<std::uint32_t>(out, static_cast<std::uint32_t>(packedSize));
        }
        CloseChunk(out, start);
    }
    CloseChunk(out, 0);
    std::string reason;
    if (FileReplace_Write(PathResolver::instance().forWrite(path), out, &reason))
        return true;
    GSys_WriteError("cannot write %s", reason.c_str());
    return false;
}
