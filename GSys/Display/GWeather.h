// Rain and snow drawn over the scene.
#pragma once

#include <array>
#include <cstdint>

class GWeather {
public:
    static constexpr int kMaxDrops = 800;
    static constexpr int kFlakes = 700;
    static constexpr int kZoneSlots = 10;
    static constexpr int kZonesUsed = 3;
    static constexpr int kMaxSpeed = 1 << 16;  // pixels per update

    static GWeather& Instance();

    // Drops drawn (at most kMaxDrops), their base fall speed and the base of
    // the wind that pushes them left, in pixels per update.
    void SetRain(int count, int fallBase, int windBase);
    void UpdateRain();
    void DrawRain() const;
    void UpdateSnow();
    void DrawSnow() const;
    // Back to the state at start.
    void Reset();

    int RainCount() const { return count_; }

private:
    struct Drop {
        int x = 0;
        float y = 0;
        float fall = 0;
        std::uint16_t colour = 0;
    };
    struct Flake {
        float x = 0, y = 0;
        int fall = 0;
        int drift = 0;
        int wobble = 0;  // updates until the drift turns
        int layer = 1;
        std::uint16_t colour = 0;
        bool active = false;
    };
    struct Zone {
        int x = 0, y = 0;
        int speed = 0;
        int direction = 1;
        int layer = 1;
        bool active = false;
    };

    void NewDrop(Drop& drop) const;
    void NewFlake(Flake& flake) const;
    void NewZone(Zone& zone) const;
    void PushByZones(Flake& flake) const;

    std::array<Drop, kMaxDrops> drops_{};
    int count_ = 600;
    int fallBase_ = 15;
    int windBase_ = 5;
    bool rainStarted_ = false;
    std::array<Flake, kFlakes> flakes_{};
    std::array<Zone, kZoneSlots> zones_{};
    bool snowStarted_ = false;
    int lastScrollX_ = 0;
};
