// The levels' isometric scenes: a diamond of floor tiles, two back walls,
// pillars and trees, drawn back to front. Beside every colour pixel the depth
// picture holds, in its red channel, how far above its own row the scenery at
// that pixel stands on the floor (0 for the floor itself). Each level also
// gets its walk map, made from the same floor and things.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Generator.h"
#include "Image.h"

namespace {

struct Thing {
    enum Kind { Pillar, Tree } kind;
    int x, y;  // where it stands on the floor
};

// One level's look. The floor diamond's top corner is (cx, top); its tiles
// are 64 x 32 pixels, `tiles` along each floor axis.
struct Level {
    const char* name;
    int width, height;
    int cx, top, tiles;
    Rgb grass;
    std::vector<Thing> things;  // back to front
};

const Level kLevels[] = {
    {"Village", 1600, 1200, 800, 216, 24, {86, 140, 60},
     {{Thing::Tree, 700, 330}, {Thing::Tree, 1020, 380}, {Thing::Pillar, 560, 470}, {Thing::Tree, 380, 560},
      {Thing::Pillar, 980, 560}, {Thing::Tree, 1240, 620}, {Thing::Pillar, 700, 700}, {Thing::Tree, 520, 800},
      {Thing::Tree, 1080, 820}}},
    {"Forest", 1600, 1200, 800, 216, 24, {64, 112, 52},
     {{Thing::Tree, 800, 300}, {Thing::Tree, 620, 380}, {Thing::Tree, 960, 400}, {Thing::Tree, 480, 470},
      {Thing::Tree, 760, 480}, {Thing::Tree, 1140, 500}, {Thing::Tree, 330, 560}, {Thing::Tree, 600, 600},
      {Thing::Tree, 940, 620}, {Thing::Tree, 1280, 600}, {Thing::Tree, 450, 700}, {Thing::Tree, 800, 720},
      {Thing::Tree, 1100, 740}, {Thing::Tree, 640, 840}, {Thing::Tree, 960, 860}}},
};

// Walk-map values: ground 1 (grass) and 2 (stone), no entry 0, obstacles
// 100 + their height in tens of pixels.
constexpr std::uint8_t kGrass = 1, kStone = 2, kPillarCell = 114, kTreeCell = 111;
constexpr int kCell = 8;

// Floor coordinates of a pixel: tile units along the two floor axes.
void FloorUV(const Level& level, double x, double y, double& u, double& v)
{
    u = ((y - level.top) / 16 + (x - level.cx) / 32) / 2;
    v = ((y - level.top) / 16 - (x - level.cx) / 32) / 2;
}

bool OnFloor(const Level& level, double u, double v, double margin)
{
    return u >= margin && v >= margin && u < level.tiles - margin && v < level.tiles - margin;
}

// A stone path along the floor's long diagonal.
bool OnPath(double u, double v) { return std::abs(u - v) < 1.2; }

class Scene {
public:
    explicit Scene(const Level& level)
        : level_(level), colour(level.width, level.height, {24, 26, 40}), depth(level.width, level.height)
    {
    }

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
        for (int y = 0; y < level_.height; ++y)
            for (int x = 0; x < level_.width; ++x) {
                double u = 0, v = 0;
                FloorUV(level_, x, y, u, v);
                if (!OnFloor(level_, u, v, 0))
                    continue;
                const bool dark = (static_cast<int>(u) + static_cast<int>(v)) % 2 == 1;
                Rgb ground = dark ? Shade(level_.grass, 0.85) : level_.grass;
                if (OnPath(u, v))
                    ground = dark ? Rgb{150, 140, 120} : Rgb{165, 155, 135};
                const double grain = 0.93 + 0.07 * std::sin(x * 12.9898 + y * 78.233);
                Plot(x, y, Shade(ground, grain), y);
            }
    }

    void BackWalls()
    {
        const int halfW = level_.tiles * 32;
        for (int x = level_.cx - halfW; x <= level_.cx + halfW; ++x) {
            const int base = level_.top + std::abs(x - level_.cx) / 2;
            const bool left = x < level_.cx;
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

    const Level& level_;
    Canvas colour, depth;
};

// The walk map file: width and height in cells, then a byte per cell, row 0
// first. A cell is ground when its centre lies on the floor (away from the
// walls) and outside every thing's foot.
std::string WalkMap(const Level& level)
{
    const int width = level.width / kCell, height = level.height / kCell;
    std::string out;
    PutLE(out, static_cast<std::int32_t>(width));
    PutLE(out, static_cast<std::int32_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double px = x * kCell + kCell / 2.0, py = y * kCell + kCell / 2.0;
            double u = 0, v = 0;
            FloorUV(level, px, py, u, v);
            std::uint8_t cell = OnFloor(level, u, v, 0.4) ? (OnPath(u, v) ? kStone : kGrass) : 0;
            for (const Thing& t : level.things) {
                // The foot: an ellipse twice as wide as high, as the floor is.
                const double rx = t.kind == Thing::Pillar ? 18 : 10;
                const double du = (px - t.x) / rx, dv = (py - t.y) / (rx / 2);
                if (du * du + dv * dv < 1)
                    cell = t.kind == Thing::Pillar ? kPillarCell : kTreeCell;
            }
            out += static_cast<char>(cell);
        }
    return out;
}

}  // namespace

void MakeLevels(const fs::path& tree)
{
    for (const Level& level : kLevels) {
        Scene scene(level);
        scene.Floor();
        scene.BackWalls();
        for (const Thing& t : level.things)
            t.kind == Thing::Pillar ? scene.PillarAt(t.x, t.y) : scene.TreeAt(t.x, t.y);
        const std::string name = level.name;
        WriteFile(tree / "src" / (name + ".tga"), TgaBytes(scene.colour));
        WriteFile(tree / "src" / (name + "_depth.tga"), TgaBytes(scene.depth));
        WriteFile(tree / "data/levels" / name / (name + ".map"), WalkMap(level));
    }
}
