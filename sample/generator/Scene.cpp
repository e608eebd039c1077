// The isometric scene: a diamond of floor tiles, two back walls, pillars and
// trees, drawn back to front. Beside every colour pixel the depth picture
// holds, in its red channel, how far above its own row the scenery at that
// pixel stands on the floor (0 for the floor itself).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Generator.h"
#include "Image.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
// The floor diamond's corners: top (400, 120), right (784, 312), bottom
// (400, 504), left (16, 312); tiles 64 x 32.
constexpr int kCx = 400, kTop = 120, kHalfW = 384;

struct Thing {
    enum Kind { Pillar, Tree } kind;
    int x, y;  // where it stands on the floor
};

const std::vector<Thing> kThings = {
    {Thing::Tree, 330, 220}, {Thing::Tree, 620, 260}, {Thing::Pillar, 300, 300},
    {Thing::Tree, 180, 330}, {Thing::Pillar, 520, 330},
};

class Scene {
public:
    Scene() : colour(kWidth, kHeight, {24, 26, 40}), depth(kWidth, kHeight) {}

    // A scenery pixel standing on the floor at row base.
    void Plot(int x, int y, Rgb c, int base)
    {
        if (!colour.Inside(x, y))
            return;
        colour.Set(x, y, c);
        // Rounded up to the 8 steps that survive a 16-bit display; at most 248.
        const int above = std::clamp(base - y, 0, 248);
        depth.Set(x, y, {static_cast<std::uint8_t>(std::min(248, (above + 7) / 8 * 8)), 0, 0});
    }

    void Floor()
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Tile coordinates along the two floor axes.
                const double u = (static_cast<double>(y - kTop) / 16 + static_cast<double>(x - kCx) / 32) / 2;
                const double v = (static_cast<double>(y - kTop) / 16 - static_cast<double>(x - kCx) / 32) / 2;
                if (u < 0 || v < 0 || u >= 12 || v >= 12)
                    continue;
                const bool dark = (static_cast<int>(u) + static_cast<int>(v)) % 2 == 1;
                Rgb grass = dark ? Rgb{70, 120, 50} : Rgb{86, 140, 60};
                // A stone path along one diagonal.
                if (std::abs(u - v) < 1.2)
                    grass = dark ? Rgb{150, 140, 120} : Rgb{165, 155, 135};
                const double grain = 0.93 + 0.07 * std::sin(x * 12.9898 + y * 78.233);
                Plot(x, y, Shade(grass, grain), y);
            }
    }

    void BackWalls()
    {
        for (int x = kCx - kHalfW; x <= kCx + kHalfW; ++x) {
            const int base = kTop + std::abs(x - kCx) / 2;
            const bool left = x < kCx;
            for (int h = 0; h < 100; ++h) {
                const int y = base - h;
                const bool mortar = h % 16 == 0 || (x / 2 + (h / 16) * 12) % 24 == 0;
                Rgb c = left ? Rgb{150, 110, 80} : Rgb{125, 90, 65};
                if (mortar)
                    c = Shade(c, 0.7);
                if (h >= 94)
                    c = {190, 170, 140};  // the coping
                Plot(x, y, c, base);
            }
        }
    }

    void PillarAt(int cx, int cy)
    {
        constexpr int r = 14, height = 140;
        for (int dx = -r; dx <= r; ++dx) {
            const double side = std::sqrt(1.0 - static_cast<double>(dx * dx) / (r * r));
            const int bottom = cy + static_cast<int>(side * r / 2);
            const int top = cy - height - static_cast<int>(side * r / 2);
            const double light = 0.55 + 0.45 * (dx + r) / (2.0 * r);
            for (int y = top; y <= bottom; ++y)
                Plot(cx + dx, y, Shade({200, 195, 185}, light), cy);
            // The cap, lighter.
            for (int y = cy - height - static_cast<int>(side * r / 2); y <= cy - height + static_cast<int>(side * r / 2); ++y)
                Plot(cx + dx, y, {225, 220, 210}, cy);
        }
    }

    void TreeAt(int cx, int cy)
    {
        for (int dx = -5; dx <= 5; ++dx)
            for (int y = cy - 70; y <= cy + 2; ++y)
                Plot(cx + dx, y, Shade({100, 70, 40}, 0.7 + 0.03 * dx), cy);
        constexpr int r = 42;
        const int top = cy - 110;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const double d = std::sqrt(dx * dx + dy * dy) + 4 * std::sin(dx * 0.7) * std::cos(dy * 0.5);
                if (d > r)
                    continue;
                const double light = 1.1 - 0.5 * (dx + dy + 2 * r) / (4.0 * r);
                Plot(cx + dx, top + dy, Shade({60, 130, 55}, light), cy);
            }
    }

    Canvas colour, depth;
};

}  // namespace

void MakeScene(const fs::path& tree)
{
    Scene scene;
    scene.Floor();
    scene.BackWalls();
    for (const Thing& t : kThings)  // listed back to front
        t.kind == Thing::Pillar ? scene.PillarAt(t.x, t.y) : scene.TreeAt(t.x, t.y);
    WriteFile(tree / "src/scene.tga", TgaBytes(scene.colour));
    WriteFile(tree / "src/scene_depth.tga", TgaBytes(scene.depth));

    // The layout the scripts read: the floor and where things stand.
    std::string lua = "-- Made by the sample's generator with the scene picture.\n"
                      "Layout = {\n"
                      "  floor = { x = 400, y = 312, halfW = 384, halfH = 192 },\n"
                      "  obstacles = {\n";
    for (const Thing& t : kThings) {
        char line[120];
        std::snprintf(line, sizeof line, "    { kind = \"%s\", x = %d, y = %d, rx = %d, ry = %d },\n",
                      t.kind == Thing::Pillar ? "pillar" : "tree", t.x, t.y, t.kind == Thing::Pillar ? 16 : 8,
                      t.kind == Thing::Pillar ? 8 : 4);
        lua += line;
    }
    lua += "  },\n"
           "  hero = { x = 280, y = 400 },\n"
           "  people = {\n"
           "    { sprite = \"villager\", x = 420, y = 440, range = 35 },\n"
           "    { sprite = \"monk\", x = 250, y = 280, range = 35 },\n"
           "  },\n"
           "}\n";
    WriteFile(tree / "data/levels/village/layout.lua", lua);
}
