#include "GSys/Display/GWeather.h"

#include <algorithm>
#include <cstdint>

#include "GSys/Core/GRandom.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Pictures/GSurfBZ.h"

namespace {

// The area the weather covers, in screen pixels.
constexpr int kAreaWidth = 800;
constexpr int kAreaHeight = 600;

int Between(int lo, int hi)
{
    return GRandom::Instance().Range(lo, hi);
}

double Unit()
{
    return GRandom::Instance().Real();
}

}  // namespace

GWeather& GWeather::Instance()
{
    static GWeather weather;
    return weather;
}

void GWeather::Reset()
{
    *this = GWeather();
}

void GWeather::SetRain(int count, int fallBase, int windBase)
{
    count_ = std::clamp(count, 0, kMaxDrops);
    // A speed beyond a few screens per update means nothing; the clamp keeps
    // base + 3 and the drop's position sums inside the int range.
    fallBase_ = std::clamp(fallBase, -kMaxSpeed, kMaxSpeed);
    windBase_ = std::clamp(windBase, -kMaxSpeed, kMaxSpeed);
}

void GWeather::NewDrop(Drop& drop) const
{
    drop.y = static_cast<float>(Between(10, 60));
    drop.x = Between(50, 1000);
    drop.fall = static_cast<float>(Between(fallBase_, fallBase_ + 3));
    // Bluish grey.
    const int grey = Between(120, 180);
    drop.colour = GDisplay::Instance().Format().Pack(static_cast<std::uint8_t>(grey), static_cast<std::uint8_t>(grey),
                                                     static_cast<std::uint8_t>(std::min(grey + 40, 255)));
}

void GWeather::UpdateRain()
{
    if (!rainStarted_) {
        // The first update fills the whole screen.
        for (Drop& drop : drops_) {
            NewDrop(drop);
            drop.y = static_cast<float>(Between(0, kAreaHeight));
        }
        rainStarted_ = true;
    }
    for (int i = 0; i < count_; ++i) {
        Drop& drop = drops_[static_cast<std::size_t>(i)];
        drop.y += drop.fall;
        drop.x -= Between(windBase_, windBase_ + 2);
        // A wind blowing right (a negative base) takes drops off the right side.
        if (drop.y > 700 || drop.x < -10 || drop.x > 2 * kAreaWidth)
            NewDrop(drop);
    }
}

void GWeather::DrawRain() const
{
    GDisplay& display = GDisplay::Instance();
    const GRect& clip = display.Clip();
    for (int i = 0; i < count_ && rainStarted_; ++i) {
        const Drop& drop = drops_[static_cast<std::size_t>(i)];
        const int y = static_cast<int>(drop.y);
        if (drop.x < clip.left + 5 || drop.x >= clip.right - 5 || y < clip.top + 5 || y >= clip.bottom - 5)
            continue;
        // A streak fading up and to the right.
        for (int k = 0; k < 4; ++k)
            display.BlendPixel(drop.x + k, y - k, drop.colour, 140 - 20 * k);
    }
}

void GWeather::NewFlake(Flake& flake) const
{
    flake.y = static_cast<float>(Between(0, 25));
    flake.x = static_cast<float>(Unit() * kAreaWidth - 50);
    flake.fall = 2 + static_cast<int>(Unit() * 8);
    flake.drift = static_cast<int>(Unit() * 3);
    flake.wobble = Between(0, 9);
    flake.layer = Between(1, 2);
    flake.colour = GDisplay::Instance().Format().Pack(static_cast<std::uint8_t>(Between(200, 255)),
                                                      static_cast<std::uint8_t>(Between(200, 255)),
                                                      static_cast<std::uint8_t>(Between(200, 255)));
    flake.active = true;
}

void GWeather::NewZone(Zone& zone) const
{
    zone.x = static_cast<int>(Unit() * kAreaWidth - 50);
    zone.y = static_cast<int>(Unit() * kAreaHeight - 50);
    zone.speed = Between(1, 4);
    zone.direction = Between(0, 1) ? 1 : -1;
    zone.layer = Between(1, 2);
    zone.active = true;
}

void GWeather::PushByZones(Flake& flake) const
{
    for (int z = 0; z < kZonesUsed; ++z) {
        const Zone& zone = zones_[static_cast<std::size_t>(z)];
        const bool inside = flake.x >= zone.x && flake.x < zone.x + 200 && flake.y >= zone.y && flake.y < zone.y + 100;
        if (zone.active && zone.layer == flake.layer && inside)
            flake.x += static_cast<float>(zone.speed * zone.direction);
    }
}

void GWeather::UpdateSnow()
{
    if (!snowStarted_) {
        for (Flake& flake : flakes_) {
            NewFlake(flake);
            flake.y = static_cast<float>(Unit() * kAreaHeight);
        }
        for (int z = 0; z < kZonesUsed; ++z)
            NewZone(zones_[static_cast<std::size_t>(z)]);
        lastScrollX_ = GSurfBZ::ScrollX();
        snowStarted_ = true;
    }
    int renewed = 0;
    for (Flake& flake : flakes_)
        if (!flake.active && renewed++ < 4)
            NewFlake(flake);
    for (int z = 0; z < kZonesUsed; ++z) {
        Zone& zone = zones_[static_cast<std::size_t>(z)];
        zone.x += zone.speed * zone.direction;
        if (zone.x > kAreaWidth || zone.x + 200 < 0)
            NewZone(zone);
    }
    // The change of the scene's scroll moves the flakes too; a jump of more
    // than 150 pixels is a new scene and moves nothing.
    const std::int64_t jump = std::int64_t{GSurfBZ::ScrollX()} - lastScrollX_;
    lastScrollX_ = GSurfBZ::ScrollX();
    const int scrolled = jump > 150 || jump < -150 ? 0 : static_cast<int>(jump);
    for (Flake& flake : flakes_) {
        if (!flake.active)
            continue;
        if (--flake.wobble < 0) {
            flake.drift = -flake.drift;
            flake.wobble = Between(0, 9);
        }
        flake.y += static_cast<float>(flake.fall) / 2;
        flake.x += static_cast<float>(flake.drift + scrolled);
        PushByZones(flake);
        if (flake.x < 0)
            flake.x += kAreaWidth;
        if (flake.x >= kAreaWidth)
            flake.x -= kAreaWidth;
        if (flake.y > 500)
            NewFlake(flake);
        if (flake.y < 0)
            flake.y += 500;
    }
}

void GWeather::DrawSnow() const
{
    GDisplay& display = GDisplay::Instance();
    for (const Flake& flake : flakes_)
        if (flake.active && snowStarted_)
            display.Box(static_cast<int>(flake.x), static_cast<int>(flake.y), flake.layer + 1, flake.colour);
}
