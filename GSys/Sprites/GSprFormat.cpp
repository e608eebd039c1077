#include "GSys/Sprites/GSprFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <zlib.h>

namespace {

constexpr char kSpriteTag[] = "SP8v01";
constexpr char kAnimationTag[] = "ANMv01";
constexpr std::size_t kTagBytes = 12;
constexpr std::size_t kChunkBytes = kTagBytes + 8;  // the tag, the header's position, the chunk's size
constexpr std::size_t kIndexRecordBytes = 31;
constexpr std::size_t kNameBytes = 50;
constexpr std::size_t kPaletteBytes = 768;
// An animation's least bytes: its chunk header, name, rate and frame count.
constexpr std::size_t kAnimationBytes = kChunkBytes + kNameBytes + 4;

using Frame = GSprFormat::Frame;
using Animation = GSprFormat::Animation;

// The fields of a sprite file over the shared byte reader. The first failure
// is kept with the place it happened; every later read gives zeros. An exact
// reader also wants every chunk filled to its end and index records that
// name blocks zlib can have made: the test of the indexed layout.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, bool exact) : in_(bytes), size_(bytes.size()), exact_(exact) {}

    bool Ok() const { return error_.empty(); }
    bool Exact() const { return exact_; }
    const std::string& Error() const { return error_; }
    std::size_t Remaining() const { return in_.Remaining(); }
    ByteReader& Raw() { return in_; }
    void Fail(const std::string& why)
    {
        if (Ok())
            error_ = why;
    }

    // What the next reads belong to, for messages; -1: none.
    void At(std::int64_t animation, std::int64_t frame)
    {
        animation_ = animation;
        frame_ = frame;
    }
    std::string Place() const
    {
        if (animation_ < 0)
            return "its head";
        const std::string animation = "animation " + std::to_string(animation_);
        return frame_ < 0 ? animation : "frame " + std::to_string(frame_) + " of " + animation;
    }

    std::uint8_t U8()
    {
        std::uint8_t value = 0;
        return Took(in_.U8(value)) ? value : 0;
    }
    std::uint16_t U16()
    {
        std::uint16_t value = 0;
        return Took(in_.U16LE(value)) ? value : 0;
    }
    std::uint32_t U32()
    {
        std::uint32_t value = 0;
        return Took(in_.U32LE(value)) ? value : 0;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::int64_t I64()
    {
        std::uint64_t value = 0;
        return Took(in_.U64LE(value)) ? static_cast<std::int64_t>(value) : 0;
    }
    float F32() { return std::bit_cast<float>(U32()); }

    // The next `count` bytes; a forged size is refused before anything is allocated.
    HeapVector<std::uint8_t> Plane(std::size_t count)
    {
        const auto taken = in_.Take(count);
        if (!Took(taken.size() == count))
            return {};
        return HeapVector<std::uint8_t>(taken.begin(), taken.end());
    }
    template <std::size_t N>
    void Bytes(std::array<std::uint8_t, N>& out)
    {
        const auto taken = in_.Take(N);
        if (Took(taken.size() == N))
            std::memcpy(out.data(), taken.data(), N);
    }
    // A NUL-padded name field.
    HeapString Name()
    {
        const auto taken = in_.Take(kNameBytes);
        if (!Took(taken.size() == kNameBytes))
            return {};
        const char* text = reinterpret_cast<const char*>(taken.data());
        return HeapString(std::string_view(text, strnlen(text, kNameBytes)));
    }

    // A chunk header, whose magic text no reader checks; where the chunk
    // ends, or 0 when its size is not recorded.
    std::size_t Chunk()
    {
        Took(in_.Skip(kTagBytes));
        const std::uint32_t start = U32(), size = U32();
        return size ? std::size_t{start} + size : 0;
    }
    // Bytes of a chunk that nothing read are skipped.
    void SkipTo(std::size_t end)
    {
        if (!Ok() || !end)
            return;
        if (end > size_)
            Fail("the chunk of " + Place() + " ends past the end of the file");
        else if (end < in_.Position())
            Fail("the chunk of " + Place() + " ends before what it holds");
        else if (exact_ && end != in_.Position())
            Fail("the chunk of " + Place() + " holds bytes no frame takes");
        else
            in_.Seek(end);
    }
    // An exact reader ends where the file's chunk does (or the file, when
    // the chunk's size is not recorded).
    void End(std::size_t end)
    {
        if (exact_ && in_.Position() != (end ? end : size_))
            Fail("the file's chunk does not end where its last animation does");
    }

private:
    bool Took(bool read)
    {
        if (!read)
            Fail("the file ends inside " + Place());
        return Ok();
    }

    ByteReader in_;
    std::size_t size_;
    bool exact_;
    std::string error_;
    std::int64_t animation_ = -1, frame_ = -1;
};

// The animations: their count, then each a chunk with its name, rate and
// frame count, and its frames, each read by readFrame(index, animation).
template <typename ReadFrame>
bool ReadAnimations(Reader& in, HeapVector<Animation>& out, ReadFrame readFrame)
{
    const std::uint32_t count = in.U32();
    if (in.Ok() && count > in.Remaining() / kAnimationBytes)
        in.Fail("the file names " + std::to_string(count) + " animations, more than its bytes can hold");
    for (std::uint32_t a = 0; a < count && in.Ok(); ++a) {
        in.At(a, -1);
        const std::size_t end = in.Chunk();
        Animation& animation = out.emplace_back();
        animation.name = in.Name();
        animation.fps = in.U16();
        const std::uint16_t frames = in.U16();
        for (std::uint16_t f = 0; f < frames && in.Ok(); ++f) {
            in.At(a, f);
            readFrame(a, animation);
        }
        in.At(a, -1);
        in.SkipTo(end);
    }
    return in.Ok();
}

void ReadInline(Reader& in, Frame& frame)
{
    frame.width = in.U16();
    frame.height = in.U16();
    frame.hotX = in.I32();
    frame.hotY = in.I32();
    const std::size_t pixels = std::size_t{frame.width} * frame.height;
    frame.indices = in.Plane(pixels);
    frame.hasZ = in.U8() != 0;
    if (frame.hasZ) {
        frame.zBase = static_cast<std::uint16_t>(in.U32());  // a 32-bit field; the low 16 bits count
        frame.zDivisor = in.F32();
        frame.depth = in.Plane(pixels);
    }
}

void ReadIndexed(Reader& in, Frame& frame)
{
    frame.width = in.U16();
    frame.height = in.U16();
    frame.hotX = static_cast<std::int16_t>(in.I32());
    frame.hotY = static_cast<std::int16_t>(in.I32());
    const std::uint8_t hasZ = in.U8();
    frame.hasZ = hasZ != 0;
    frame.zBase = in.U16();
    frame.zDivisor = in.F32();
    frame.offset = in.I64();
    frame.packedSize = in.U32();
    const std::size_t planes = std::size_t{frame.width} * frame.height * (frame.hasZ ? 2 : 1);
    const bool fair =
        hasZ <= 1 && frame.offset >= 0 && frame.packedSize > 0 && frame.packedSize <= compressBound(planes);
    if (in.Exact() && !fair)
        in.Fail(in.Place() + " names no block zlib can have made");
}

bool ReadSprite(Reader& in, GSprFormat::Layout layout, GSprFormat& out)
{
    const std::size_t end = in.Chunk();
    in.Bytes(out.palette);
    ReadAnimations(in, out.animations, [&](std::size_t, Animation& animation) {
        Frame& frame = animation.frames.emplace_back();
        if (layout == GSprFormat::Layout::Inline)
            ReadInline(in, frame);
        else
            ReadIndexed(in, frame);
    });
    in.At(-1, -1);
    in.End(end);
    return in.Ok();
}

// Little-endian fields appended to a file's bytes.
class Writer {
public:
    void U8(std::uint8_t value) { out_ += static_cast<char>(value); }
    void U16(std::uint16_t value)
    {
        U8(static_cast<std::uint8_t>(value));
        U8(static_cast<std::uint8_t>(value >> 8));
    }
    void U32(std::uint32_t value)
    {
        U16(static_cast<std::uint16_t>(value));
        U16(static_cast<std::uint16_t>(value >> 16));
    }
    void U64(std::uint64_t value)
    {
        U32(static_cast<std::uint32_t>(value));
        U32(static_cast<std::uint32_t>(value >> 32));
    }
    void F32(float value) { U32(std::bit_cast<std::uint32_t>(value)); }
    void Bytes(std::span<const std::uint8_t> bytes)
    {
        out_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The name field keeps 49 bytes and a NUL.
    void Name(std::string_view name)
    {
        const std::size_t kept = std::min(name.size(), kNameBytes - 1);
        out_.append(name.data(), kept);
        out_.append(kNameBytes - kept, '\0');
    }
    // A chunk header whose size is written by CloseChunk; answers where it starts.
    std::size_t OpenChunk(const char* tag)
    {
        const std::size_t start = out_.size();
        std::string head(kTagBytes, '\0');
        head.replace(0, std::strlen(tag), tag);
        out_ += head;
        U32(static_cast<std::uint32_t>(start));
        U32(0);
        return start;
    }
    void CloseChunk(std::size_t start)
    {
        const auto size = static_cast<std::uint32_t>(out_.size() - start);
        for (std::size_t i = 0; i < 4; ++i)
            out_[start + 16 + i] = static_cast<char>(size >> (8 * i));
    }
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

void WriteInline(Writer& out, const Frame& frame)
{
    out.U16(frame.width);
    out.U16(frame.height);
    out.U32(static_cast<std::uint32_t>(frame.hotX));
    out.U32(static_cast<std::uint32_t>(frame.hotY));
    out.Bytes(frame.indices);
    out.U8(frame.hasZ ? 1 : 0);
    if (!frame.hasZ)
        return;
    out.U32(frame.zBase);
    out.F32(frame.zDivisor);
    out.Bytes(frame.depth);
}

void WriteIndexed(Writer& out, const Frame& frame)
{
    out.U16(frame.width);
    out.U16(frame.height);
    out.U32(static_cast<std::uint32_t>(frame.hotX));
    out.U32(static_cast<std::uint32_t>(frame.hotY));
    out.U8(frame.hasZ ? 1 : 0);
    out.U16(frame.zBase);
    out.F32(frame.zDivisor);
    out.U64(static_cast<std::uint64_t>(frame.offset));
    out.U32(frame.packedSize);
}

// Bytes a frame takes in the file.
std::uint64_t FrameBytes(const Frame& frame, GSprFormat::Layout layout)
{
    if (layout == GSprFormat::Layout::Indexed)
        return kIndexRecordBytes;
    // Size and hot spot (12), the z flag, the planes, z base and divisor (8).
    return 13 + frame.indices.size() + (frame.hasZ ? 8 + frame.depth.size() : 0);
}

// Why the sprite cannot be written as it is, or "".
std::string Problem(const GSprFormat& sprite)
{
    std::uint64_t size = kChunkBytes + kPaletteBytes + 4;
    for (const Animation& a : sprite.animations) {
        const std::string animation = "animation \"" + std::string(a.name) + "\"";
        if (a.frames.size() > std::numeric_limits<std::uint16_t>::max())
            return animation + " has " + std::to_string(a.frames.size()) + " frames, more than 65535";
        size += kAnimationBytes;
        for (std::size_t f = 0; f < a.frames.size(); ++f) {
            const Frame& frame = a.frames[f];
            const std::size_t pixels = std::size_t{frame.width} * frame.height;
            const bool planesFit = frame.indices.size() == pixels && frame.depth.size() == (frame.hasZ ? pixels : 0);
            if (sprite.layout == GSprFormat::Layout::Inline && !planesFit)
                return "frame " + std::to_string(f) + " of " + animation + " holds planes of another size than " +
                       std::to_string(frame.width) + " x " + std::to_string(frame.height);
            size += FrameBytes(frame, sprite.layout);
        }
    }
    // Chunks record their start and size in 32 bits.
    if (size > std::numeric_limits<std::uint32_t>::max())
        return "the sprite would take " + std::to_string(size) + " bytes, more than its chunks can record";
    return {};
}

}  // namespace

GSprFormat::Layout GSprFormat::LayoutOf(std::span<const std::uint8_t> bytes)
{
    Reader in(bytes, true);
    GSprFormat indexed;
    if (!ReadSprite(in, Layout::Indexed, indexed))
        return Layout::Inline;
    for (const Animation& a : indexed.animations)
        if (!a.frames.empty())
            return Layout::Indexed;
    // Without frames both layouts read alike.
    return Layout::Inline;
}

bool GSprFormat::Read(std::span<const std::uint8_t> bytes, GSprFormat& out, std::string& error)
{
    return Read(bytes, LayoutOf(bytes), out, error);
}

bool GSprFormat::Read(std::span<const std::uint8_t> bytes, Layout layout, GSprFormat& out, std::string& error)
{
    out = GSprFormat();
    out.layout = layout;
    Reader in(bytes, false);
    if (ReadSprite(in, layout, out))
        return true;
    out.animations.clear();
    error = in.Error();
    return false;
}

std::string GSprFormat::Bytes(std::string* error) const
{
    if (std::string problem = Problem(*this); !problem.empty()) {
        if (error)
            *error = problem;
        return {};
    }
    Writer out;
    const std::size_t file = out.OpenChunk(kSpriteTag);
    out.Bytes(palette);
    out.U32(static_cast<std::uint32_t>(animations.size()));
    for (const Animation& animation : animations) {
        const std::size_t chunk = out.OpenChunk(kAnimationTag);
        out.Name(animation.name);
        out.U16(animation.fps);
        out.U16(static_cast<std::uint16_t>(animation.frames.size()));
        for (const Frame& frame : animation.frames) {
            if (layout == Layout::Inline)
                WriteInline(out, frame);
            else
                WriteIndexed(out, frame);
        }
        out.CloseChunk(chunk);
    }
    out.CloseChunk(file);
    return out.Take();
}

bool GSprFormat::ReadSpx(std::span<const std::uint8_t> bytes, HeapVector<Animation>& out,
                         const SpxFrameReader& readFrame, std::string& error)
{
    out.clear();
    Reader in(bytes, false);
    in.Chunk();
    const bool read = ReadAnimations(in, out, [&](std::size_t index, Animation&) {
        if (!readFrame(index, in.Raw()))
            in.Fail(in.Place() + " is no surface record");
    });
    if (read)
        return true;
    out.clear();
    error = in.Error();
    return false;
}

bool GSprFormat::Pack(std::span<const std::uint8_t> indices, std::span<const std::uint8_t> depth,
                      HeapVector<std::uint8_t>& block)
{
    HeapVector<std::uint8_t> planes(indices.begin(), indices.end());
    planes.insert(planes.end(), depth.begin(), depth.end());
    uLongf size = compressBound(planes.size());
    block.resize(size);
    if (compress2(block.data(), &size, planes.data(), planes.size(), 9) != Z_OK)
        return false;
    block.resize(size);
    return true;
}

bool GSprFormat::Unpack(std::span<const std::uint8_t> block, std::size_t planeBytes, HeapVector<std::uint8_t>& planes)
{
    // Deflate makes at most 1032 bytes of one: a forged size allocates no more.
    if (planeBytes / 1032 > block.size())
        return false;
    planes.resize(planeBytes);
    uLongf size = planeBytes;
    return uncompress(planes.data(), &size, block.data(), block.size()) == Z_OK && size == planeBytes;
}
