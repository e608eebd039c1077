// The characters: little people facing eight directions, standing and
// walking (eight frames), as 8-bit sprites in the "SP8v01" inline layout
// written by the engine's sprite writer (the editor's sprite builder uses
// it too); and the appearance layers the character editor puts together.
// Every frame carries a depth plane; its hot spot is between the feet.
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "GSys/Sprites/GSprWriter.h"
#include "Generator.h"
#include "Image.h"

namespace {

constexpr int kW = 24, kH = 52, kHotX = 12, kHotY = 50;
constexpr double kPi = 3.14159265358979323846;

// Palette indices; 0 is the key (the first pixel of every frame).
enum : std::uint8_t { Key, Skin, Shirt, ShirtDark, Trousers, Hair, Shoes, Eye };

struct Person {
    const char* name;
    Rgb shirt, trousers, hair;
};

const Person kPeople[] = {
    {"hero", {40, 90, 230}, {60, 50, 40}, {90, 50, 20}},
    {"villager", {200, 50, 40}, {70, 70, 90}, {40, 30, 20}},
    {"monk", {140, 100, 50}, {140, 100, 50}, {200, 200, 200}},
};

struct Frame {
    std::vector<std::uint8_t> indices = std::vector<std::uint8_t>(kW * kH, Key);
    std::vector<std::uint8_t> depth = std::vector<std::uint8_t>(kW * kH, 0);
    void Set(int x, int y, std::uint8_t index, int z)
    {
        // The top-left pixel stays the key.
        if (x < 0 || y < 0 || x >= kW || y >= kH || (x == 0 && y == 0))
            return;
        indices[static_cast<std::size_t>(y * kW + x)] = index;
        depth[static_cast<std::size_t>(y * kW + x)] = static_cast<std::uint8_t>(z);
    }
    void Box(int x0, int y0, int x1, int y1, std::uint8_t index, int z)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Set(x, y, index, z);
    }
};

// Direction d turns by 45 degrees from east (0) through south (2) and west
// (4) to north (6); phase is the walk cycle in 0..1, or -1 standing.
Frame Draw(int d, double phase)
{
    Frame f;
    const double angle = d * kPi / 4;
    const double fx = std::cos(angle), fy = std::sin(angle);
    const double swing = phase < 0 ? 0 : std::sin(phase * 2 * kPi);
    // Legs and shoes: forward and back along the facing, across the screen.
    for (int leg = -1; leg <= 1; leg += 2) {
        const int step = static_cast<int>(std::lround(leg * swing * 3 * fx));
        const int lift = static_cast<int>(std::lround(std::max(0.0, leg * swing) * 2));
        const int x = kHotX + leg * 3 + step;
        f.Box(x - 1, 34, x + 1, 47 - lift, Trousers, 4);
        f.Box(x - 1, 48 - lift, x + 1 + (fx > 0.3 ? 1 : 0), 49 - lift, Shoes, 4);
    }
    // Arms swing against the legs; the one away from the viewer is darker.
    for (int arm = -1; arm <= 1; arm += 2) {
        const int x = kHotX + arm * 8;
        const int reach = static_cast<int>(std::lround(-arm * swing * 2 * fx));
        f.Box(x - 1, 18 + reach, x + 1, 30 + reach, fy * arm > 0 ? Shirt : ShirtDark, arm * fy > 0 ? 6 : 2);
        f.Box(x - 1, 31 + reach, x + 1, 32 + reach, Skin, 6);
    }
    // Torso, shaded on its far side.
    for (int y = 16; y <= 34; ++y)
        for (int x = kHotX - 6; x <= kHotX + 6; ++x)
            f.Set(x, y, (x - kHotX) * fx < -3 ? ShirtDark : Shirt, 8);
    // Head: skin towards the facing, hair on the back and on top.
    for (int y = 3; y <= 15; ++y)
        for (int x = kHotX - 6; x <= kHotX + 6; ++x) {
            const double dx = x - kHotX, dy = y - 9;
            if (dx * dx + dy * dy > 36)
                continue;
            const bool back = dx * fx + (dy + 3) * fy * 0.6 < -2 || dy < -3 || fy < -0.5;
            f.Set(x, y, back ? Hair : Skin, 10);
        }
    if (fy > -0.5) {  // the face shows: two eyes, shifted to the facing
        const int shift = static_cast<int>(std::lround(fx * 3));
        if (std::abs(fx) < 0.9)
            f.Set(kHotX - 2 + shift, 9, Eye, 12);
        f.Set(kHotX + 2 + shift, 9, Eye, 12);
    }
    return f;
}

struct Anim {
    std::string name;
    int fps;
    std::vector<Frame> frames;
};

// The sprite of a person's colours: the key becomes transparent, every frame
// carries its depth plane (base 100).
GSprSource Source(const Person& who, const std::vector<Anim>& anims)
{
    const Rgb colours[] = {{255, 0, 255}, {230, 180, 140}, who.shirt, Shade(who.shirt, 0.65),
                           who.trousers,  who.hair,        {30, 25, 20}, {10, 10, 10}};
    GSprSource source;
    for (const Anim& a : anims) {
        GSprAnimIn animation{a.name, a.fps, 0, 0, {}};
        for (const Frame& f : a.frames) {
            GSprFrameIn frame{kW, kH, {}, kHotX, kHotY, f.depth, 100, 1.0f};
            for (std::uint8_t index : f.indices) {
                const Rgb c = colours[index];
                frame.argb.push_back(index == Key ? 0u : 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
            }
            animation.frames.push_back(std::move(frame));
        }
        source.animations.push_back(std::move(animation));
    }
    return source;
}

void WriteSprite(const fs::path& path, const GSprSource& source)
{
    std::string error;
    if (!GSprWriter::Write(path, source, &error))
        throw std::runtime_error(error);
}

std::vector<Anim> Animations()
{
    std::vector<Anim> anims;
    for (int d = 0; d < 8; ++d) {
        anims.push_back({"Stand_" + std::to_string(d), 1, {Draw(d, -1)}});
        Anim walk{"Walk_" + std::to_string(d), 12, {}};
        for (int i = 0; i < 8; ++i)
            walk.frames.push_back(Draw(d, i / 8.0));
        anims.push_back(walk);
    }
    return anims;
}

// Only the rows [top, bottom] of every frame; the rest becomes the key.
std::vector<Anim> Rows(std::vector<Anim> anims, int top, int bottom)
{
    for (Anim& a : anims)
        for (Frame& f : a.frames)
            for (int y = 0; y < kH; ++y)
                if (y < top || y > bottom)
                    for (int x = 0; x < kW; ++x) {
                        f.indices[static_cast<std::size_t>(y * kW + x)] = Key;
                        f.depth[static_cast<std::size_t>(y * kW + x)] = 0;
                    }
    return anims;
}

// Appearance layers: a head, a torso (with the arms) and legs, each cut from
// the same little person, drawn over each other at one hot spot.
struct Layer {
    const char* file;  // "man_<layer>_<look>"
    int top, bottom;   // rows kept
    Person colours;
};

const Layer kLayers[] = {
    {"man_head_brown", 0, 15, {"", {}, {}, {90, 50, 20}}},
    {"man_head_grey", 0, 15, {"", {}, {}, {170, 170, 170}}},
    {"man_torso_blue", 16, 33, {"", {40, 90, 230}, {}, {}}},
    {"man_torso_red", 16, 33, {"", {200, 50, 40}, {}, {}}},
    {"man_torso_mail", 16, 33, {"", {150, 155, 165}, {}, {}}},
    {"man_legs_dark", 34, kH - 1, {"", {}, {60, 50, 40}, {}}},
    {"man_legs_green", 34, kH - 1, {"", {}, {60, 110, 60}, {}}},
};

}  // namespace

void MakeCharacters(const fs::path& tree)
{
    const std::vector<Anim> anims = Animations();
    for (const Person& who : kPeople)
        WriteSprite(tree / "data/graphic/animdata" / (std::string(who.name) + ".sp8"), Source(who, anims));
}

void MakeAppearance(const fs::path& tree)
{
    const std::vector<Anim> anims = Animations();
    for (const Layer& layer : kLayers)
        WriteSprite(tree / "src/appearance" / (std::string(layer.file) + ".sp8"),
                    Source(layer.colours, Rows(anims, layer.top, layer.bottom)));
}
