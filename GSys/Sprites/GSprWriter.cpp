#include "GSys/Sprites/GSprWriter.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>

#include "GSys/Sprites/GSprFormat.h"
#include "platform/FileReplace.h"

namespace {

constexpr std::uint32_t kDefaultKey = 0xFF00FF;
constexpr std::size_t kNameBytes = 50;  // the name field, with its NUL
// The first line of the scripts written here: only such a script is removed
// when a later build needs none, never one a person wrote.
constexpr const char* kScriptMark = "-- Written by the sprite builder.\n";

bool Opaque(std::uint32_t argb, const std::optional<std::uint32_t>& key)
{
    return (argb >> 24) >= 128 && !(key && (argb & 0xFFFFFF) == *key);
}

// Median cut: colours (0xRRGGBB, each once) in at most `slots` groups; each
// colour maps to its group's mean.
class Palette {
public:
    Palette(std::vector<std::uint32_t> colours, std::size_t slots)
    {
        std::vector<std::pair<std::size_t, std::size_t>> boxes;
        if (!colours.empty())
            boxes.push_back({0, colours.size()});
        while (boxes.size() < slots) {
            std::size_t widest = boxes.size();
            int widestRange = 0, channel = 0;
            for (std::size_t b = 0; b < boxes.size(); ++b)
                for (int c = 0; c < 3; ++c) {
                    const int range = Range(colours, boxes[b], c);
                    if (range > widestRange)
                        widest = b, widestRange = range, channel = c;
                }
            if (widest == boxes.size())
                break;
            auto [begin, end] = boxes[widest];
            const int shift = 16 - 8 * channel;
            std::sort(colours.begin() + static_cast<long>(begin), colours.begin() + static_cast<long>(end),
                      [shift](std::uint32_t a, std::uint32_t b) { return ((a >> shift) & 0xFF) < ((b >> shift) & 0xFF); });
            const std::size_t middle = begin + (end - begin) / 2;
            boxes[widest] = {begin, middle};
            boxes.push_back({middle, end});
        }
        for (const auto& [begin, end] : boxes) {
            std::array<std::uint64_t, 3> sum{};
            for (std::size_t i = begin; i < end; ++i)
                for (int c = 0; c < 3; ++c)
                    sum[c] += (colours[i] >> (16 - 8 * c)) & 0xFF;
            const std::uint64_t n = end - begin;
            const auto mean = static_cast<std::uint32_t>((sum[0] + n / 2) / n << 16 | (sum[1] + n / 2) / n << 8 |
                                                         (sum[2] + n / 2) / n);
            entries_.push_back(mean);
            for (std::size_t i = begin; i < end; ++i)
                index_[colours[i]] = static_cast<std::uint8_t>(entries_.size());
        }
    }
    // Palette index (from 1; 0 is the key) of an opaque colour.
    std::uint8_t IndexOf(std::uint32_t rgb) const { return index_.at(rgb); }
    const std::vector<std::uint32_t>& Entries() const { return entries_; }

private:
    static int Range(const std::vector<std::uint32_t>& colours, std::pair<std::size_t, std::size_t> box, int channel)
    {
        if (box.second - box.first < 2)
            return 0;
        int low = 255, high = 0;
        for (std::size_t i = box.first; i < box.second; ++i) {
            const int v = static_cast<int>((colours[i] >> (16 - 8 * channel)) & 0xFF);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        // A box of one colour repeated cannot split; two colours equal on
        // this channel give 0 and another channel is taken.
        return high - low;
    }

    std::vector<std::uint32_t> entries_;
    std::map<std::uint32_t, std::uint8_t> index_;
};

Palette MakePalette(const GSprSource& source)
{
    std::vector<std::uint32_t> colours;
    for (const GSprAnimIn& a : source.animations)
        for (const GSprFrameIn& f : a.frames)
            for (std::uint32_t p : f.argb)
                if (Opaque(p, source.key))
                    colours.push_back(p & 0xFFFFFF);
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    return Palette(std::move(colours), 255);
}

std::string Problem(const GSprAnimIn& a, std::size_t frame, const GSprSource& source)
{
    const GSprFrameIn& f = a.frames[frame];
    const std::string where = "animation \"" + a.name + "\" frame " + std::to_string(frame);
    if (f.width <= 0 || f.height <= 0 || f.width > 65535 || f.height > 65534)
        return where + " has no size the file can hold (" + std::to_string(f.width) + " x " + std::to_string(f.height) + ")";
    // The index layout keeps hot spots in 16 bits.
    if (f.hotX < -32768 || f.hotX > 32767 || f.hotY < -32768 || f.hotY > 32766)
        return where + " has its hot spot out of -32768 to 32767";
    const std::size_t pixels = static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height);
    if (f.argb.size() != pixels || (!f.depth.empty() && f.depth.size() != pixels))
        return where + " holds fewer or more pixels than its size";
    const bool padded = Opaque(f.argb[0], source.key);
    if ((pixels + (padded ? static_cast<std::size_t>(f.width) : 0)) * (f.depth.empty() ? 1 : 2) >
        GSprFormat::kMaxFramePlanes)
        return where + " is too large for the game's sprite buffers";
    return {};
}

std::string Problem(const GSprSource& source)
{
    if (source.animations.empty())
        return "the sprite has no animation";
    for (const GSprAnimIn& a : source.animations) {
        if (a.name.empty() || a.name.size() >= kNameBytes)
            return "animation name \"" + a.name + "\" is empty or longer than 49 bytes";
        if (a.frames.empty() || a.frames.size() > 65535)
            return "animation \"" + a.name + "\" has no frames or more than 65535";
        if (a.fps < 1 || a.fps > 65535)
            return "animation \"" + a.name + "\" has frames per second out of 1 to 65535";
        for (std::size_t f = 0; f < a.frames.size(); ++f)
            if (std::string problem = Problem(a, f, source); !problem.empty())
                return problem;
    }
    return {};
}

// The frame as the file holds it. An opaque top-left pixel would make its
// colour the key: a transparent row goes above.
GSprFormat::Frame MakeFrame(const GSprFrameIn& f, const Palette& palette, const GSprSource& source)
{
    const int pad = Opaque(f.argb[0], source.key) ? 1 : 0;
    GSprFormat::Frame frame;
    frame.width = static_cast<std::uint16_t>(f.width);
    frame.height = static_cast<std::uint16_t>(f.height + pad);
    frame.hotX = f.hotX;
    frame.hotY = f.hotY + pad;
    frame.indices.assign(static_cast<std::size_t>(pad * f.width), 0);
    for (std::uint32_t p : f.argb)
        frame.indices.push_back(Opaque(p, source.key) ? palette.IndexOf(p & 0xFFFFFF) : 0);
    frame.hasZ = !f.depth.empty();
    if (frame.hasZ) {
        frame.zBase = f.zBase;
        frame.zDivisor = f.zDivisor;
        frame.depth.assign(static_cast<std::size_t>(pad * f.width), 0);
        frame.depth.insert(frame.depth.end(), f.depth.begin(), f.depth.end());
    }
    return frame;
}

// A Lua string literal of game bytes.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

// The file's text when it starts with the mark, else an empty text.
std::string Marked(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return text.starts_with(kScriptMark) ? text : std::string();
}

bool WriteOrRemove(const std::filesystem::path& path, const std::string& text, std::string* error)
{
    std::error_code ec;
    if (text.empty()) {
        if (!Marked(path).empty())
            std::filesystem::remove(path, ec);
        return true;
    }
    std::string reason;
    if (FileReplace_Write(path, kScriptMark + text, &reason))
        return true;
    if (error)
        *error = path.string() + " was not written: " + reason;
    return false;
}

}  // namespace

std::string GSprWriter::Bytes(const GSprSource& source, std::string* error)
{
    if (std::string problem = Problem(source); !problem.empty()) {
        if (error)
            *error = problem;
        return {};
    }
    const Palette palette = MakePalette(source);
    GSprFormat sprite;
    // Entry 0 is the key; the unused entries stay black.
    std::vector<std::uint32_t> entries{source.key.value_or(kDefaultKey)};
    entries.insert(entries.end(), palette.Entries().begin(), palette.Entries().end());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        sprite.palette[i * 3] = static_cast<std::uint8_t>(entries[i] >> 16);
        sprite.palette[i * 3 + 1] = static_cast<std::uint8_t>(entries[i] >> 8);
        sprite.palette[i * 3 + 2] = static_cast<std::uint8_t>(entries[i]);
    }
    for (const GSprAnimIn& a : source.animations) {
        GSprFormat::Animation& animation = sprite.animations.emplace_back();
        animation.name = a.name;
        animation.fps = static_cast<std::uint16_t>(a.fps);
        for (const GSprFrameIn& f : a.frames)
            animation.frames.push_back(MakeFrame(f, palette, source));
    }
    return sprite.Bytes(error);
}

std::string GSprWriter::InfText(const GSprSource& source)
{
    std::string text;
    for (const GSprAnimIn& a : source.animations)
        if (a.offsetX || a.offsetY)
            text += "GFX_ASetOffset(-5, " + Quoted(a.name) + ", " + std::to_string(a.offsetX) + ", " +
                    std::to_string(a.offsetY) + ")\n";
    return text;
}

std::string GSprWriter::SndText(const GSprSource& source)
{
    std::string text;
    for (const GSprSoundIn& s : source.sounds)
        text += "GFX_AAddSndFX(-5, " + Quoted(s.animation) + ", " + std::to_string(s.frame) + ", " + Quoted(s.sound) +
                ")\n";
    return text;
}

bool GSprWriter::WriteScripts(const std::filesystem::path& sp8, const GSprSource& source, std::string* error)
{
    std::filesystem::path inf = sp8, snd = sp8;
    inf.replace_extension(".inf");
    snd.replace_extension(".snd");
    return WriteOrRemove(inf, InfText(source), error) && WriteOrRemove(snd, SndText(source), error);
}

bool GSprWriter::Write(const std::filesystem::path& sp8, const GSprSource& source, std::string* error)
{
    const std::string bytes = Bytes(source, error);
    if (bytes.empty())
        return false;
    std::error_code ec;
    if (sp8.has_parent_path())
        std::filesystem::create_directories(sp8.parent_path(), ec);
    std::string reason;
    if (!FileReplace_Write(sp8, bytes, &reason)) {
        if (error)
            *error = sp8.string() + " was not written: " + reason;
        return false;
    }
    return WriteScripts(sp8, source, error);
}
