#include <cstring>
#include <gtest/gtest.h>

#include "GSys/Sprites/GSprFormat.h"

namespace {

using Layout = GSprFormat::Layout;

std::span<const std::uint8_t> Span(const std::string& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

std::uint32_t U32At(const std::string& bytes, std::size_t at)
{
    return LoadLE32(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
}

std::string WithU32(std::string bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

GSprFormat::Frame InlineFrame(std::uint16_t width, std::uint16_t height, int hotX, int hotY, bool depth)
{
    GSprFormat::Frame frame;
    frame.width = width;
    frame.height = height;
    frame.hotX = hotX;
    frame.hotY = hotY;
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
        frame.indices.push_back(static_cast<std::uint8_t>(i * 7));
        if (depth)
            frame.depth.push_back(static_cast<std::uint8_t>(200 - i));
    }
    frame.hasZ = depth;
    frame.zBase = depth ? 1000 : 0;
    frame.zDivisor = depth ? 2.5f : 1.0f;
    return frame;
}

GSprFormat::Frame Record(std::uint16_t width, std::uint16_t height, int hotX, bool depth, std::int64_t offset,
                         std::uint32_t size)
{
    GSprFormat::Frame frame;
    frame.width = width;
    frame.height = height;
    frame.hotX = hotX;
    frame.hotY = -hotX;
    frame.hasZ = depth;
    frame.zBase = 77;
    frame.zDivisor = 0.5f;
    frame.offset = offset;
    frame.packedSize = size;
    return frame;
}

// "Walk": two frames (one with depth, a hot spot beyond 16 bits); "Idle":
// one frame; "Empty": none.
GSprFormat Sprite(Layout layout)
{
    GSprFormat sprite;
    sprite.layout = layout;
    for (std::size_t i = 0; i < sprite.palette.size(); ++i)
        sprite.palette[i] = static_cast<std::uint8_t>(i % 251);
    const bool packed = layout == Layout::Indexed;
    sprite.animations.push_back({"Walk", 12, {}});
    sprite.animations.push_back({"Idle", 5, {}});
    sprite.animations.push_back({"Empty", 1, {}});
    auto& walk = sprite.animations[0].frames;
    walk.push_back(packed ? Record(2, 3, -7, true, 0, 20) : InlineFrame(2, 3, -70000, 5, true));
    walk.push_back(packed ? Record(40, 30, 300, false, 5000000000, 411) : InlineFrame(4, 1, 0, 0, false));
    sprite.animations[1].frames.push_back(packed ? Record(1, 1, 0, false, 20, 9) : InlineFrame(1, 1, 0, 0, false));
    return sprite;
}

TEST(SpriteFormatTest, EachLayoutReadsBackWhatWasWrittenAndShowsItsLayout)
{
    for (Layout layout : {Layout::Inline, Layout::Indexed}) {
        SCOPED_TRACE(layout == Layout::Inline ? "inline" : "indexed");
        const GSprFormat sprite = Sprite(layout);
        std::string error;
        const std::string bytes = sprite.Bytes(&error);
        ASSERT_FALSE(bytes.empty()) << error;
        // The chunk headers other tools read: the file's and the first animation's.
        EXPECT_EQ(bytes.substr(0, 7), std::string("SP8v01\0", 7));
        EXPECT_EQ(U32At(bytes, 12), 0u);
        EXPECT_EQ(U32At(bytes, 16), bytes.size());
        EXPECT_EQ(U32At(bytes, 20 + 768), 3u);
        EXPECT_EQ(bytes.substr(792, 6), "ANMv01");
        EXPECT_EQ(U32At(bytes, 792 + 12), 792u);
        const std::size_t walkBytes = layout == Layout::Inline ? 74 + (12 + 6 + 1 + 8 + 6) + (12 + 4 + 1) : 74 + 2 * 31;
        EXPECT_EQ(U32At(bytes, 792 + 16), walkBytes);

        EXPECT_EQ(GSprFormat::LayoutOf(Span(bytes)), layout);
        GSprFormat read;
        ASSERT_TRUE(GSprFormat::Read(Span(bytes), read, error)) << error;
        EXPECT_EQ(read.layout, layout);
        EXPECT_EQ(read.palette, sprite.palette);
        ASSERT_EQ(read.animations.size(), 3u);
        EXPECT_EQ(read.animations[0].name, "Walk");
        EXPECT_EQ(read.animations[1].fps, 5);
        EXPECT_TRUE(read.animations[2].frames.empty());
        const GSprFormat::Frame& first = read.animations[0].frames[0];
        const GSprFormat::Frame& wanted = sprite.animations[0].frames[0];
        EXPECT_EQ(std::make_pair(first.hotX, first.hotY), std::make_pair(wanted.hotX, wanted.hotY));
        EXPECT_EQ(std::make_tuple(first.hasZ, first.zBase, first.zDivisor),
                  std::make_tuple(true, wanted.zBase, wanted.zDivisor));
        EXPECT_EQ(first.indices, wanted.indices);
        EXPECT_EQ(first.depth, wanted.depth);
        EXPECT_EQ(read.animations[0].frames[1].offset, sprite.animations[0].frames[1].offset);
        EXPECT_EQ(read.Bytes(), bytes);
    }
}

// The index keeps hot spots in 16 bits; names keep 49 bytes.
TEST(SpriteFormatTest, WhatTheFieldsCannotHoldIsCut)
{
    GSprFormat sprite = Sprite(Layout::Indexed);
    sprite.animations[0].name = std::string(60, 'n');
    sprite.animations[0].frames[0].hotX = 70000;
    GSprFormat read;
    std::string error;
    ASSERT_TRUE(GSprFormat::Read(Span(sprite.Bytes()), read, error)) << error;
    EXPECT_EQ(read.animations[0].name, std::string(49, 'n'));
    EXPECT_EQ(read.animations[0].frames[0].hotX, static_cast<std::int16_t>(70000));
}

TEST(SpriteFormatTest, TheBytesNotThePathDecideTheLayout)
{
    // An inline frame of 18 pixels takes as many bytes as an index record;
    // transparent, its pixels name no block zlib can have made.
    GSprFormat recordSized;
    recordSized.animations.push_back({"Cursor", 15, {}});
    recordSized.animations[0].frames.push_back(InlineFrame(3, 6, 1, 1, false));
    recordSized.animations[0].frames[0].indices.assign(18, 0);
    // A longer inline frame whose first 31 bytes read as a fair record.
    GSprFormat recordLike = recordSized;
    recordLike.animations[0].frames[0] = InlineFrame(5, 4, 1, 1, false);
    recordLike.animations[0].frames[0].indices.assign(20, 0);
    recordLike.animations[0].frames[0].indices[15] = 10;
    GSprFormat noFrames;
    noFrames.layout = Layout::Indexed;
    noFrames.animations.push_back({"Nothing", 15, {}});
    // Sizes not recorded (0): the file's end decides.
    const std::string indexed = Sprite(Layout::Indexed).Bytes();
    const std::string unrecorded = WithU32(WithU32(WithU32(WithU32(indexed, 16, 0), 792 + 16, 0), 792 + 136 + 16, 0),
                                           792 + 136 + 105 + 16, 0);
    const struct {
        const char* what;
        std::string bytes;
        Layout layout;
    } cases[] = {
        {"indexed", indexed, Layout::Indexed},
        {"indexed without recorded sizes", unrecorded, Layout::Indexed},
        {"inline", Sprite(Layout::Inline).Bytes(), Layout::Inline},
        {"inline, frames as long as records", recordSized.Bytes(), Layout::Inline},
        {"inline, frames that start as records", recordLike.Bytes(), Layout::Inline},
        {"indexed with bytes no frame takes", WithU32(indexed + "xx", 16, U32At(indexed, 16) + 2), Layout::Inline},
        {"no frames at all", noFrames.Bytes(), Layout::Inline},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GSprFormat::LayoutOf(Span(c.bytes)), c.layout) << c.what;
}

TEST(SpriteFormatTest, EveryCutFileIsRefusedWithAReason)
{
    for (Layout layout : {Layout::Inline, Layout::Indexed}) {
        const std::string bytes = Sprite(layout).Bytes();
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            GSprFormat read;
            std::string error;
            ASSERT_FALSE(GSprFormat::Read(Span(bytes.substr(0, size)), layout, read, error)) << size;
            EXPECT_FALSE(error.empty()) << size;
            EXPECT_TRUE(read.animations.empty()) << size;
        }
    }
}

TEST(SpriteFormatTest, ForgedFieldsAreRefusedWithTheirReason)
{
    const std::string good = Sprite(Layout::Inline).Bytes();
    const std::size_t walk = 792, frame = walk + 74;
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"animation count", WithU32(good, 788, 0x0FFFFFFF), "268435455 animations, more than its bytes can hold"},
        {"frame size", WithU32(good, frame, 0xFFFFFFFF), "the file ends inside frame 0 of animation 0"},
        {"chunk end past the file", WithU32(good, walk + 16, 0x00FFFFFF), "animation 0 ends past the end of the file"},
        {"chunk end inside its frames", WithU32(good, walk + 16, 80), "animation 0 ends before what it holds"},
    };
    for (const auto& c : cases) {
        GSprFormat read;
        std::string error;
        EXPECT_FALSE(GSprFormat::Read(Span(c.bytes), Layout::Inline, read, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(SpriteFormatTest, SpritesTheFileCannotHoldAreNotWritten)
{
    GSprFormat shortPlane = Sprite(Layout::Inline);
    shortPlane.animations[1].frames[0].indices.clear();
    GSprFormat lostDepth = Sprite(Layout::Inline);
    lostDepth.animations[0].frames[0].depth.pop_back();
    GSprFormat tooMany = Sprite(Layout::Indexed);
    tooMany.animations[1].frames.resize(65536);
    const struct {
        const char* what;
        const GSprFormat& sprite;
        const char* reason;
    } cases[] = {
        {"no pixels", shortPlane, "frame 0 of animation \"Idle\" holds planes of another size than 1 x 1"},
        {"short depth", lostDepth, "frame 0 of animation \"Walk\" holds planes of another size than 2 x 3"},
        {"too many frames", tooMany, "animation \"Idle\" has 65536 frames, more than 65535"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(c.sprite.Bytes(&error), "") << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
    }
}

TEST(SpriteFormatTest, BlocksUnpackToExactlyTheirPlanes)
{
    const std::vector<std::uint8_t> indices(300, 3), depth(300, 9);
    HeapVector<std::uint8_t> block, planes;
    ASSERT_TRUE(GSprFormat::Pack(indices, depth, block));
    ASSERT_TRUE(GSprFormat::Unpack(block, 600, planes));
    EXPECT_EQ(std::vector<std::uint8_t>(planes.begin(), planes.end() - 300), indices);
    EXPECT_EQ(std::vector<std::uint8_t>(planes.end() - 300, planes.end()), depth);

    HeapVector<std::uint8_t> cut(block.begin(), block.end() - 1);
    const std::vector<std::uint8_t> garbage(40, 0x5A);
    const struct {
        const char* what;
        std::span<const std::uint8_t> block;
        std::size_t planeBytes;
    } refused[] = {
        {"fewer planes than the frame's", block, 601},
        {"more planes than the frame's", block, 300},
        {"cut block", cut, 600},
        {"no zlib stream", garbage, 600},
        {"no block", {}, 600},
        {"more planes than any block of its size gives", block, std::size_t{1} << 40},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(GSprFormat::Unpack(c.block, c.planeBytes, planes)) << c.what;
}

// A ".spx" file whose frames are four bytes each ("FRAM"), read by a stand-in
// for the surface's record reader.
TEST(SpriteFormatTest, SpxAnimationsHandTheirFramesToTheCaller)
{
    std::string bytes(20, '\0');
    bytes += WithU32(std::string(4, '\0'), 0, 2);
    for (const char* name : {"Left", "Right"}) {
        std::string animation(20, '\0');
        animation += name + std::string(50 - std::strlen(name), '\0');
        animation += std::string("\x0A\x00\x02\x00", 4) + "FRAMFRAM";
        bytes += animation;
    }
    const auto readFrame = [](bool good) {
        return [good](std::size_t, ByteReader& in) { return good && in.Take(4).size() == 4; };
    };
    HeapVector<GSprFormat::Animation> animations;
    std::string error;
    std::vector<std::size_t> calls;
    const auto counted = [&](std::size_t a, ByteReader& in) {
        calls.push_back(a);
        return in.Take(4).size() == 4;
    };
    ASSERT_TRUE(GSprFormat::ReadSpx(Span(bytes), animations, counted, error)) << error;
    ASSERT_EQ(animations.size(), 2u);
    EXPECT_EQ(animations[1].name, "Right");
    EXPECT_EQ(animations[1].fps, 10);
    EXPECT_EQ(calls, (std::vector<std::size_t>{0, 0, 1, 1}));

    EXPECT_FALSE(GSprFormat::ReadSpx(Span(bytes), animations, readFrame(false), error));
    EXPECT_EQ(error, "frame 0 of animation 0 is no surface record");
    EXPECT_TRUE(animations.empty());
    EXPECT_FALSE(GSprFormat::ReadSpx(Span(bytes.substr(0, bytes.size() - 2)), animations, readFrame(true), error));
    EXPECT_EQ(error, "frame 1 of animation 1 is no surface record");
}

}  // namespace
