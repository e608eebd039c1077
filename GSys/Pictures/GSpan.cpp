/*
 * Supplies the per-row drawing routines behind each drawing mode and picks one per call from the
 * mode, its value, whether depth is in use, whether the source has alpha, and the 5-6-5 or 5-5-5
 * layout. GSpan_Pick sends depth calls to PickPutZ and the rest to PickPut; both end in a single
 * routine taking a GSpan. Row-only routines are wrapped by Rows, which moves the colour,
 * destination, alpha and mask pointers on by their strides. Plain copies may go to the wide
 * routines when GSpanWide_Available says so; the alpha block routines are built as vector clones.
 */
#include "GSys/Pictures/GSpan.h"

#include <algorithm>
#include <cstring>

#include "GSys/Core/GVectorClones.h"
#include "GSys/Pictures/GSpanWide.h"

namespace {

// A paletted source's mask overrides the colour key: with a mask, only its nonzero bytes count as
// keyed, whatever the colour.
bool Keyed(const GSpan& s, int i)
{
    return s.transparent ? s.transparent[i] != 0 : s.colour[i] == s.key;
}

// The pixel is hidden unless its depth is strictly greater than the scene's, so equal depths hide;
// with no scene array nothing is hidden.
bool SceneHides(const GSpan& s, int i)
{
    return s.scene && !(s.depth > s.scene[i]);
}

// Per 8-bit channel: f(source channel, destination channel).
template <typename F>
std::uint16_t Channels(std::uint16_t source, std::uint16_t dst, const PixelFormat& p, F f)
{
    // Each result of f is truncated to 8 bits before packing, so f must keep its channels within
    // 0..255 (the callers clamp or stay in range).
    return p.Pack(static_cast<std::uint8_t>(f(p.Red(source), p.Red(dst))),
                  static_cast<std::uint8_t>(f(p.Green(source), p.Green(dst))),
                  static_cast<std::uint8_t>(f(p.Blue(source), p.Blue(dst))));
}

// Sixteen pixels at a time: one AVX2 register, or two SSE2 ones. The block
// routines below are built for both and the better one is chosen when the
// program loads (target_clones).
constexpr int kLanes = 16;
using Pixels = std::uint16_t __attribute__((vector_size(32)));
using Lanes = std::int16_t __attribute__((vector_size(32)));
using Bytes = std::uint8_t __attribute__((vector_size(16)));

// The helpers taking and giving vectors are always inlined, so the warning
// that such values pass differently with and without AVX concerns no call.
#pragma GCC diagnostic ignored "-Wpsabi"


[[gnu::always_inline]] inline Pixels LoadPixels(const std::uint16_t* p)
{
    Pixels v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void StorePixels(std::uint16_t* p, const Pixels& v)
{
    std::memcpy(p, &v, sizeof v);
}

[[gnu::always_inline]] inline Lanes LoadAlpha(const std::uint8_t* p)
{
    Bytes v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, Lanes);
}

[[gnu::always_inline]] inline void KeyedStep(const std::uint16_t* colour, std::uint16_t* dst, const Pixels& keys)
{
    const Pixels c = LoadPixels(colour);
    // Equal lanes become all ones, so the mask keeps the destination where the source is the key
    // and takes the source elsewhere.
    const Pixels keyed = reinterpret_cast<Pixels>(c == keys);
    StorePixels(dst, (LoadPixels(dst) & keyed) | (c & ~keyed));
}

// A row of at least kLanes pixels that is not a whole number of steps ends
// with a step over its last kLanes pixels, covering some pixels twice: the
// keyed copy gives the same result when run again.
[[gnu::always_inline]] inline void KeyedRow(const std::uint16_t* colour, std::uint16_t* dst, int count, std::uint16_t key)
{
    // Rows shorter than one step cannot take the overlapping last step, so they go pixel by pixel.
    if (count < kLanes) {
        for (int i = 0; i < count; ++i)
            dst[i] = colour[i] == key ? dst[i] : colour[i];
        return;
    }
    const Pixels keys = Pixels{} + key;
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        KeyedStep(colour + i, dst + i, keys);
    // For 20 pixels: a step over 0..15, then one over 4..19; pixels 4..15 already hold the source
    // or the kept destination, so the second pass leaves them as they are.
    if (i < count)
        KeyedStep(colour + count - kLanes, dst + count - kLanes, keys);
}

// The C library's copy is tuned for each processor.
void Copy(const GSpan& s)
{
    // Two bytes per 16-bit pixel.
    const std::size_t bytes = static_cast<std::size_t>(s.count) * 2;
    for (int r = 0; r < s.rows; ++r)
        std::memcpy(s.dst + static_cast<std::ptrdiff_t>(r) * s.dstStride, s.colour + static_cast<std::ptrdiff_t>(r) * s.sourceStride,
                    bytes);
}

KRE_VECTOR_CLONES void KeyedCopy(const GSpan& s)
{
    for (int r = 0; r < s.rows; ++r) {
        const std::uint16_t* colour = s.colour + static_cast<std::ptrdiff_t>(r) * s.sourceStride;
        std::uint16_t* dst = s.dst + static_cast<std::ptrdiff_t>(r) * s.dstStride;
        if (!s.transparent) {
            KeyedRow(colour, dst, s.count, s.key);
            continue;
        }
        // The mask advances by the source stride, so it must share the colour rows' layout.
        const std::uint8_t* transparent = s.transparent + static_cast<std::ptrdiff_t>(r) * s.sourceStride;
        for (int i = 0; i < s.count; ++i)
            if (!transparent[i])
                dst[i] = colour[i];
    }
}

void CopyScene(const GSpan& s)
{
    // A single row; Rows supplies the loop over a block.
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
        // The screen test runs only when both source depth and z-buffer are given: the pixel must
        // be strictly nearer than the stored value and then writes its depth.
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
    constexpr std::uint16_t kGreenMask = k565 ? 0x3F : 0x1F;
    // For a 5-bit channel, d=31, c=0, alpha=128: 31 + (-3968 >> 8) = 31 - 16 = 15. Since alpha is
    // at most 255, the result never leaves the channel's range.
    const auto mix = [alpha](int d, int c) { return d + ((c - d) * alpha >> 8); };
    const int red = mix(dst >> kRedShift & 0x1F, colour >> kRedShift & 0x1F);
    const int green = mix(dst >> 5 & kGreenMask, colour >> 5 & kGreenMask);
    const int blue = mix(dst & 0x1F, colour & 0x1F);
    return static_cast<std::uint16_t>(red << kRedShift | green << 5 | blue);
}

// Pixels `from` to the row's end.
template <bool k565, bool kScene>
void AlphaPixels(const GSpan& s, int from)
{
    for (int i = from; i < s.count; ++i) {
        const int alpha = s.alpha[i];
        // Coverage of 5 or less leaves the destination untouched.
        if (alpha <= 5 || (kScene && SceneHides(s, i)))
            continue;
        // Above `opaque` (250 by default) the source replaces the pixel outright instead of
        // blending.
        s.dst[i] = alpha > s.opaque ? s.colour[i] : BlendNative<k565>(s.dst[i], s.colour[i], alpha);
    }
}

template <bool k565, bool kScene>
void AlphaBlend(const GSpan& s)
{
    AlphaPixels<k565, kScene>(s, 0);
}

// BlendNative on sixteen pixels: the channel differences times alpha fit in
// 16 bits (63 x 255), and the shift is arithmetic as there.
template <bool k565>
[[gnu::always_inline]] inline Pixels BlendLanes(const Pixels& dst, const Pixels& colour, const Lanes& alpha)
{
    constexpr int kRedShift = k565 ? 11 : 10;
    constexpr std::uint16_t kGreenMask = k565 ? 0x3F : 0x1F;
    const auto mix = [&alpha](const Pixels& d, const Pixels& c) {
        const Lanes from = reinterpret_cast<Lanes>(d);
        // Differences of up to ±31 or ±63 times alpha up to 255 stay within the signed 16-bit
        // lanes.
        return reinterpret_cast<Pixels>(from + ((reinterpret_cast<Lanes>(c) - from) * alpha >> 8));
    };
    const Pixels red = mix(dst >> kRedShift & 0x1F, colour >> kRedShift & 0x1F);
    const Pixels green = mix(dst >> 5 & kGreenMask, colour >> 5 & kGreenMask);
    const Pixels blue = mix(dst & 0x1F, colour & 0x1F);
    return red << kRedShift | green << 5 | blue;
}

// AlphaBlend without the scene test, sixteen pixels at a time; the last
// pixels of a row one by one, since blending twice would change them.
template <bool k565>
[[gnu::always_inline]] inline void AlphaRow(const GSpan& s)
{
    const Lanes opaque = Lanes{} + static_cast<std::int16_t>(s.opaque);
    int i = 0;
    for (; i + kLanes <= s.count; i += kLanes) {
        const Lanes alpha = LoadAlpha(s.alpha + i);
        const Pixels colour = LoadPixels(s.colour + i), dst = LoadPixels(s.dst + i);
        // Each comparison yields a full-lane mask: skipped lanes keep the destination, copy lanes
        // take the source, and the rest take the blend.
        const Pixels skip = reinterpret_cast<Pixels>(alpha <= 5), copy = reinterpret_cast<Pixels>(alpha > opaque);
        const Pixels drawn = (colour & copy) | (BlendLanes<k565>(dst, colour, alpha) & ~copy);
        StorePixels(s.dst + i, (dst & skip) | (drawn & ~skip));
    }
    // The pixels left after the whole steps are done one by one; unlike the keyed copy, an
    // overlapping step would blend them twice.
    AlphaPixels<k565, false>(s, i);
}

template <bool k565>
[[gnu::always_inline]] inline void AlphaRows(const GSpan& block)
{
    GSpan s = block;
    for (int r = 0; r < block.rows; ++r) {
        AlphaRow<k565>(s);
        s.colour += s.sourceStride;
        s.dst += s.dstStride;
        // The alpha bytes are laid out with the source's stride.
        s.alpha += s.sourceStride;
    }
}

KRE_VECTOR_CLONES void AlphaBlend565(const GSpan& s)
{
    AlphaRows<true>(s);
}

KRE_VECTOR_CLONES void AlphaBlend555(const GSpan& s)
{
    AlphaRows<false>(s);
}

template <bool kKeyed>
void Translucent(const GSpan& s)
{
    // With a=128, source channel 200 over 100: (200*128>>8) + (100*127>>8) = 100 + 49 = 149.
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
        // A source pixel of 0 adds nothing and is skipped even without keying.
        if (s.colour[i] == 0 || (kSkipKey && Keyed(s, i)))
            continue;
        // Each channel is capped at 255 instead of wrapping.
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
        // The destination is ignored: the source's channels are shifted by `value` (not `a`) and
        // clamped to 0..255.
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
        // The source only decides where through its key; the destination itself is darkened by
        // (255 - a)/256.
        s.dst[i] = Channels(s.dst[i], s.dst[i], *s.format, [&](int, int dc) { return dc * b >> 8; });
    }
}

void Silhouette(const GSpan& s)
{
    // Every unkeyed pixel becomes the single tint colour.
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
        // The destination moves toward the tint by a/256, keeping (255 - a)/256 of itself.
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
        // The alpha and mask pointers move on only when present; z, zbuf, scene and mix never
        // move, so routines reading them rely on one row per call.
        if (s.alpha)
            s.alpha += s.sourceStride;
        if (s.transparent)
            s.transparent += s.sourceStride;
    }
}

void WideCopy(const GSpan& s)
{
    GSpanWide_Copy(s.colour, s.sourceStride, s.dst, s.dstStride, s.count, s.rows);
}

void WideKeyedCopy(const GSpan& s)
{
    GSpanWide_KeyedCopy(s.colour, s.transparent, s.key, s.sourceStride, s.dst, s.dstStride, s.count, s.rows);
}

GSpanRoutine PickCopy()
{
    // The wide routine handles the whole block itself, rows and strides included.
    return GSpanWide_Available() ? WideCopy : Copy;
}

GSpanRoutine PickKeyedCopy()
{
    return GSpanWide_Available() ? WideKeyedCopy : KeyedCopy;
}

GSpanRoutine PickAlphaBlend(bool is565, bool scene)
{
    // Only the routines without the scene test use the sixteen-pixel path; with the scene test
    // each pixel goes through the scalar loop.
    if (is565)
        return scene ? Rows<AlphaBlend<true, true>> : AlphaBlend565;
    return scene ? Rows<AlphaBlend<false, true>> : AlphaBlend555;
}

GSpanRoutine PickPut(int mode, int value, bool hasAlpha, bool is565)
{
    switch (mode) {
    case 1:
    case 2:
        return PickKeyedCopy();
    case 3:
        return hasAlpha ? PickAlphaBlend(is565, false) : PickCopy();
    case 5:
    case 6:
        // A value of 0 draws nothing (null), and 100 is the full keyed copy, so only values in
        // between blend.
        return value == 0 ? nullptr : value == 100 ? PickKeyedCopy() : Rows<Translucent<true>>;
    case 7:
        return value == 0 ? nullptr : Rows<Additive<false>>;
    case 8:
    case 9:
        return value == 0 ? nullptr : Rows<Additive<true>>;
    // The brightness modes are picked whatever the value, since a value of 0 still copies the
    // source's channels.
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
        return value == 0 ? nullptr : value == 100 ? PickKeyedCopy() : Rows<Tint>;
    // Modes not listed, including 0, 4 and 16, copy the source unchanged and unkeyed.
    default:
        return PickCopy();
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
        // Without alpha, mode 3 here is a keyed scene copy, not the plain copy that Put uses.
        return hasAlpha ? PickAlphaBlend(is565, true) : Rows<KeyedCopyScene>;
    case 4:
        // Unkeyed translucency, with the same 0 and 100 shortcuts as modes 5 and 6.
        return value == 0 ? nullptr : value == 100 ? PickCopy() : Rows<Translucent<false>>;
    case 15:
    case 16:
        return PickCopy();
    default:
        // The remaining modes take Put's routine, which never reads the depth fields.
        return PickPut(mode, value, hasAlpha, is565);
    }
}

}  // namespace

std::uint16_t GSpan_Blend(std::uint16_t dst, std::uint16_t colour, int alpha, const PixelFormat& format)
{
    // The pixel format decides only the native channel layout; the alpha arithmetic is the same
    // for both.
    return format.Is565() ? BlendNative<true>(dst, colour, alpha) : BlendNative<false>(dst, colour, alpha);
}

void GSpan_MixBack(const GSpan& s)
{
    for (int i = 0; i < s.count; ++i) {
        const int alpha = s.alpha[i];
        // Outside the mix-back picture the source is copied; inside it, the source colour is
        // unused and its alpha moves the destination toward the mix pixel. From 251 the mix pixel
        // replaces the destination, and 5 or less leaves it alone.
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
    // A null result means the call draws nothing, so callers must check it before use.
    return depth ? PickPutZ(mode, value, hasAlpha, is565) : PickPut(mode, value, hasAlpha, is565);
}
