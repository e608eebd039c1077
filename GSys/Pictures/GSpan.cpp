#include "GSys/Pictures/GSpan.h"

#include <algorithm>
#include <cstring>

namespace {

bool Keyed(const GSpan& s, int i)
{
    return s.transparent ? s.transparent[i] != 0 : s.colour[i] == s.key;
}

bool SceneHides(const GSpan& s, int i)
{
    return s.scene && !(s.depth > s.scene[i]);
}

// Per 8-bit channel: f(source channel, destination channel).
template <typename F>
std::uint16_t Channels(std::uint16_t source, std::uint16_t dst, const PixelFormat& p, F f)
{
    return p.Pack(static_cast<std::uint8_t>(f(p.Red(source), p.Red(dst))),
                  static_cast<std::uint8_t>(f(p.Green(source), p.Green(dst))),
                  static_cast<std::uint8_t>(f(p.Blue(source), p.Blue(dst))));
}

void Copy(const GSpan& s)
{
    std::memcpy(s.dst, s.colour, static_cast<std::size_t>(s.count) * 2);
}

void KeyedCopy(const GSpan& s)
{
    if (s.transparent) {
        for (int i = 0; i < s.count; ++i)
            if (!s.transparent[i])
                s.dst[i] = s.colour[i];
        return;
    }
    // Written as a select so that the compiler vectorises it.
    for (int i = 0; i < s.count; ++i)
        s.dst[i] = s.colour[i] == s.key ? s.dst[i] : s.colour[i];
}

void CopyScene(const GSpan& s)
{
    for (int i = 0; i < s.count; ++i)
        if (!SceneHides(s, i))
            s.dst[i] = s.colour[i];
}

// Keyed copy with the scene test and, with a source depth, the screen test.
void KeyedCopyScene(const GSpan& s)
{
    for (int i = 0; i < s.count; ++i) {
        if (Keyed(s, i) || SceneHides(s, i))
            continue;
        if (s.z && s.zbuf) {
            if (!(s.z[i] > s.zbuf[i]))
                continue;
            s.zbuf[i] = s.z[i];
        }
        s.dst[i] = s.colour[i];
    }
}

// D + ((S - D) x A >> 8) per native channel; the difference may be negative
// and is shifted arithmetically.
template <bool k565>
std::uint16_t BlendNative(std::uint16_t dst, std::uint16_t colour, int alpha)
{
    constexpr int kRedShift = k565 ? 11 : 10;
    constexpr int kGreenMask = k565 ? 0x3F : 0x1F;
    const auto mix = [alpha](int d, int c) { return d + ((c - d) * alpha >> 8); };
    const int red = mix(dst >> kRedShift & 0x1F, colour >> kRedShift & 0x1F);
    const int green = mix(dst >> 5 & kGreenMask, colour >> 5 & kGreenMask);
    const int blue = mix(dst & 0x1F, colour & 0x1F);
    return static_cast<std::uint16_t>(red << kRedShift | green << 5 | blue);
}

template <bool k565, bool kScene>
void AlphaBlend(const GSpan& s)
{
    for (int i = 0; i < s.count; ++i) {
        const int alpha = s.alpha[i];
        if (alpha <= 5 || (kScene && SceneHides(s, i)))
            continue;
        s.dst[i] = alpha > s.opaque ? s.colour[i] : BlendNative<k565>(s.dst[i], s.colour[i], alpha);
    }
}

template <bool kKeyed>
void Translucent(const GSpan& s)
{
    const int b = 255 - s.a;
    for (int i = 0; i < s.count; ++i) {
        if (kKeyed && Keyed(s, i))
            continue;
        s.dst[i] = Channels(s.colour[i], s.dst[i], *s.format,
                            [&](int sc, int dc) { return (sc * s.a >> 8) + (dc * b >> 8); });
    }
}

template <bool kSkipKey>
void Additive(const GSpan& s)
{
    for (int i = 0; i < s.count; ++i) {
        if (s.colour[i] == 0 || (kSkipKey && Keyed(s, i)))
            continue;
        s.dst[i] = Channels(s.colour[i], s.dst[i], *s.format,
                            [&](int sc, int dc) { return std::min(255, dc + (sc * s.a >> 8)); });
    }
}

template <bool kKeyed>
void Brightness(const GSpan& s)
{
    for (int i = 0; i < s.count; ++i) {
        if (kKeyed && Keyed(s, i))
            continue;
        s.dst[i] = Channels(s.colour[i], s.dst[i], *s.format,
                            [&](int sc, int) { return std::clamp(sc + s.value, 0, 255); });
    }
}

void Shadow(const GSpan& s)
{
    const int b = 255 - s.a;
    for (int i = 0; i < s.count; ++i) {
        if (Keyed(s, i))
            continue;
        s.dst[i] = Channels(s.dst[i], s.dst[i], *s.format, [&](int, int dc) { return dc * b >> 8; });
    }
}

void Silhouette(const GSpan& s)
{
    for (int i = 0; i < s.count; ++i)
        if (!Keyed(s, i))
            s.dst[i] = s.tint;
}

void Tint(const GSpan& s)
{
    const int b = 255 - s.a;
    for (int i = 0; i < s.count; ++i) {
        if (Keyed(s, i))
            continue;
        s.dst[i] = Channels(s.tint, s.dst[i], *s.format,
                            [&](int tc, int dc) { return (dc * b >> 8) + (tc * s.a >> 8); });
    }
}

// A row routine run over every row of the block, the pointers moving on.
template <void (*Row)(const GSpan&)>
void Rows(const GSpan& block)
{
    GSpan s = block;
    for (int r = 0; r < block.rows; ++r) {
        Row(s);
        s.colour += s.sourceStride;
        s.dst += s.dstStride;
        if (s.alpha)
            s.alpha += s.sourceStride;
        if (s.transparent)
            s.transparent += s.sourceStride;
    }
}

GSpanRoutine PickAlphaBlend(bool is565, bool scene)
{
    if (is565)
        return scene ? Rows<AlphaBlend<true, true>> : Rows<AlphaBlend<true, false>>;
    return scene ? Rows<AlphaBlend<false, true>> : Rows<AlphaBlend<false, false>>;
}

GSpanRoutine PickPut(int mode, int value, bool hasAlpha, bool is565)
{
    switch (mode) {
    case 1:
    case 2:
        return Rows<KeyedCopy>;
    case 3:
        return hasAlpha ? PickAlphaBlend(is565, false) : Rows<Copy>;
    case 5:
    case 6:
        return value == 0 ? nullptr : value == 100 ? Rows<KeyedCopy> : Rows<Translucent<true>>;
    case 7:
        return value == 0 ? nullptr : Rows<Additive<false>>;
    case 8:
    case 9:
        return value == 0 ? nullptr : Rows<Additive<true>>;
    case 10:
        return Rows<Brightness<false>>;
    case 11:
    case 12:
        return Rows<Brightness<true>>;
    case 13:
        return value == 0 ? nullptr : Rows<Shadow>;
    case 14:
        return Rows<Silhouette>;
    case 15:
        return value == 0 ? nullptr : value == 100 ? Rows<KeyedCopy> : Rows<Tint>;
    default:
        return Rows<Copy>;
    }
}

GSpanRoutine PickPutZ(int mode, int value, bool hasAlpha, bool is565)
{
    switch (mode) {
    case 0:
        return Rows<CopyScene>;
    case 1:
    case 2:
        return Rows<KeyedCopyScene>;
    case 3:
        return hasAlpha ? PickAlphaBlend(is565, true) : Rows<KeyedCopyScene>;
    case 4:
        return value == 0 ? nullptr : value == 100 ? Rows<Copy> : Rows<Translucent<false>>;
    case 15:
    case 16:
        return Rows<Copy>;
    default:
        return PickPut(mode, value, hasAlpha, is565);
    }
}

}  // namespace

std::uint16_t GSpan_Blend(std::uint16_t dst, std::uint16_t colour, int alpha, const PixelFormat& format)
{
    return format.Is565() ? BlendNative<true>(dst, colour, alpha) : BlendNative<false>(dst, colour, alpha);
}

void GSpan_MixBack(const GSpan& s)
{
    for (int i = 0; i < s.count; ++i) {
        const int alpha = s.alpha[i];
        if (!s.mixInside[i])
            s.dst[i] = s.colour[i];
        else if (alpha >= 251)
            s.dst[i] = s.mix[i];
        else if (alpha > 5)
            s.dst[i] = GSpan_Blend(s.dst[i], s.mix[i], alpha, *s.format);
    }
}

GSpanRoutine GSpan_Pick(int mode, bool depth, int value, bool hasAlpha, bool is565)
{
    return depth ? PickPutZ(mode, value, hasAlpha, is565) : PickPut(mode, value, hasAlpha, is565);
}
