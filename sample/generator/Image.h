// Small picture helpers for the sample game's generator: an RGB canvas, a
// 24-bit TGA writer and a little file writer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

inline Rgb Shade(Rgb c, double f)
{
    auto s = [f](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(v * f, 0.0, 255.0)); };
    return {s(c.r), s(c.g), s(c.b)};
}

class Canvas {
public:
    Canvas(int width, int height, Rgb fill = {}) : w_(width), h_(height), px_(static_cast<std::size_t>(width * height), fill) {}
    int Width() const { return w_; }
    int Height() const { return h_; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    void Set(int x, int y, Rgb c)
    {
        if (Inside(x, y))
            px_[static_cast<std::size_t>(y * w_ + x)] = c;
    }
    Rgb Get(int x, int y) const { return px_[static_cast<std::size_t>(y * w_ + x)]; }

private:
    int w_, h_;
    std::vector<Rgb> px_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

template <typename T>
void PutLE(std::string& out, T value)
{
    for (std::size_t i = 0; i < sizeof value; ++i)
        out += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF);
}

// Uncompressed true-colour TGA, 24 bits, rows stored bottom first.
inline std::string TgaBytes(const Canvas& c)
{
    std::string out{0, 0, 2, 0, 0, 0, 0, 0};
    PutLE<std::uint16_t>(out, 0);
    PutLE<std::uint16_t>(out, 0);
    PutLE<std::uint16_t>(out, static_cast<std::uint16_t>(c.Width()));
    PutLE<std::uint16_t>(out, static_cast<std::uint16_t>(c.Height()));
    out += static_cast<char>(24);
    out += static_cast<char>(0);
    for (int y = c.Height() - 1; y >= 0; --y)
        for (int x = 0; x < c.Width(); ++x) {
            const Rgb p = c.Get(x, y);
            out += static_cast<char>(p.b);
            out += static_cast<char>(p.g);
            out += static_cast<char>(p.r);
        }
    return out;
}
