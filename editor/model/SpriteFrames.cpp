#include "editor/model/SpriteFrames.h"

#include <QImage>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>

#include "GSys/Pictures/Import/GImport.h"
#include "platform/GameText.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool IsPicture(const fs::path& path)
{
    const std::string ext = Lower(path.extension().string());
    return ext == ".png" || ext == ".tga" || ext == ".bmp";
}

GSprFrameIn Blank(int width, int height)
{
    GSprFrameIn frame;
    frame.width = width;
    frame.height = height;
    frame.hotX = width / 2;
    frame.hotY = height - 1;
    frame.zBase = 100;
    return frame;
}

// A TGA through the engine's importer: colours in 16 bits, widened back.
bool ReadTga(const fs::path& path, GSprFrameIn& frame)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const PixelFormat format = PixelFormat::RGB565();
    GRawImage image;
    std::string error;
    if (!ImportTGA(bytes, format, image, error, path.c_str()))
        return false;
    frame = Blank(image.width, image.height);
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &image.pixels[i * static_cast<std::size_t>(image.bytesPerPixel)];
        if (image.format == "PAL8") {
            const std::uint8_t* rgb = &image.rgbPalette[p[0] * 3u];
            frame.argb.push_back(0xFF000000u | std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2]);
            continue;
        }
        const auto colour = static_cast<std::uint16_t>(p[0] | p[1] << 8);
        const std::uint32_t alpha = image.hasAlpha ? p[2] : 255;
        frame.argb.push_back(alpha << 24 | std::uint32_t(format.Red(colour)) << 16 |
                             std::uint32_t(format.Green(colour)) << 8 | format.Blue(colour));
    }
    // The game's importer takes rows bottom first whatever the file says; a
    // picture made top first (descriptor bit 5) is turned back upright here.
    if (bytes.size() > 17 && (bytes[17] & 0x20))
        for (int y = 0; y < frame.height / 2; ++y)
            std::swap_ranges(frame.argb.begin() + static_cast<long>(y) * frame.width,
                             frame.argb.begin() + static_cast<long>(y + 1) * frame.width,
                             frame.argb.begin() + static_cast<long>(frame.height - 1 - y) * frame.width);
    return true;
}

bool ReadPicture(const fs::path& path, GSprFrameIn& frame)
{
    if (Lower(path.extension().string()) == ".tga")
        return ReadTga(path, frame);
    QImage image;
    if (!image.load(QString::fromStdString(path.string())) || image.isNull())
        return false;
    image = image.convertToFormat(QImage::Format_ARGB32);
    frame = Blank(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        frame.argb.insert(frame.argb.end(), row, row + image.width());
    }
    return true;
}

// A picture's name split by the patterns: animation, frame number, depth.
struct Name {
    std::string animation;
    long number = 0;
    bool depth = false;
};

Name Parse(const fs::path& path)
{
    Name name{GameText_FromQt(QString::fromStdString(path.stem().string())), 0, false};
    if (Lower(name.animation).ends_with("_z") && name.animation.size() > 2) {
        name.depth = true;
        name.animation.resize(name.animation.size() - 2);
    }
    const std::size_t cut = name.animation.find_last_of('_');
    const std::string digits = cut == std::string::npos ? "" : name.animation.substr(cut + 1);
    if (cut > 0 && !digits.empty() && digits.size() <= 6 &&
        std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
        name.number = std::stol(digits);
        name.animation.resize(cut);
    }
    return name;
}

// The depth picture's grey levels (its red channel) as the frame's depth.
bool TakeDepth(GSprFrameIn& frame, const GSprFrameIn& picture)
{
    if (picture.width != frame.width || picture.height != frame.height)
        return false;
    frame.depth.clear();
    for (std::uint32_t p : picture.argb)
        frame.depth.push_back(static_cast<std::uint8_t>(p >> 16));
    return true;
}

bool EmptyCell(const GSprFrameIn& cell)
{
    return std::all_of(cell.argb.begin(), cell.argb.end(),
                       [&](std::uint32_t p) { return (p >> 24) == 0 || p == cell.argb.front(); });
}

}  // namespace

bool SpriteFrames::FromFolder(const fs::path& folder, std::string& error)
{
    animations_.clear();
    std::error_code ec;
    std::vector<fs::path> pictures;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && IsPicture(it->path()) && !it->path().filename().string().starts_with("."))
            pictures.push_back(it->path());
    if (ec) {
        error = folder.string() + ": the folder cannot be read (" + ec.message() + ")";
        return false;
    }
    std::sort(pictures.begin(), pictures.end());
    // Per animation and frame number: the picture and its depth picture.
    std::map<std::string, std::map<long, std::pair<fs::path, fs::path>>> named;
    for (const fs::path& picture : pictures) {
        const Name name = Parse(picture);
        fs::path& slot = name.depth ? named[name.animation][name.number].second : named[name.animation][name.number].first;
        if (!slot.empty()) {
            error = picture.filename().string() + " and " + slot.filename().string() + " are the same frame";
            return false;
        }
        slot = picture;
    }
    for (const auto& [animationName, frames] : named) {
        Animation animation{animationName, {}, {}};
        for (const auto& [number, files] : frames) {
            if (files.first.empty()) {
                error = files.second.filename().string() + " is the depth of a frame that has no picture";
                return false;
            }
            GSprFrameIn frame, depth;
            if (!ReadPicture(files.first, frame)) {
                error = files.first.string() + ": the picture cannot be read";
                return false;
            }
            if (!files.second.empty() && (!ReadPicture(files.second, depth) || !TakeDepth(frame, depth))) {
                error = files.second.string() + ": the depth picture cannot be read or differs in size from its frame";
                return false;
            }
            animation.frames.push_back(std::move(frame));
            animation.files.push_back(files.first);
        }
        animations_.push_back(std::move(animation));
    }
    if (animations_.empty()) {
        error = folder.string() + ": no frame pictures (.png, .tga, .bmp) in the folder";
        return false;
    }
    return true;
}

bool SpriteFrames::FromSheet(const fs::path& picture, int columns, int rows, std::string& error)
{
    animations_.clear();
    GSprFrameIn sheet;
    if (!ReadPicture(picture, sheet)) {
        error = picture.string() + ": the picture cannot be read";
        return false;
    }
    if (columns < 1 || rows < 1 || sheet.width < columns || sheet.height < rows) {
        error = picture.string() + ": a grid of " + std::to_string(columns) + " x " + std::to_string(rows) +
                " cells does not fit a picture of " + std::to_string(sheet.width) + " x " +
                std::to_string(sheet.height);
        return false;
    }
    const int w = sheet.width / columns, h = sheet.height / rows;
    const std::string stem = GameText_FromQt(QString::fromStdString(picture.stem().string()));
    for (int r = 0; r < rows; ++r) {
        Animation animation{stem + "_" + std::to_string(r), {}, {}};
        for (int c = 0; c < columns; ++c) {
            GSprFrameIn cell = Blank(w, h);
            for (int y = 0; y < h; ++y) {
                const auto row = sheet.argb.begin() + static_cast<long>((r * h + y) * sheet.width + c * w);
                cell.argb.insert(cell.argb.end(), row, row + w);
            }
            animation.frames.push_back(std::move(cell));
            animation.files.push_back(picture);
        }
        while (!animation.frames.empty() && EmptyCell(animation.frames.back())) {
            animation.frames.pop_back();
            animation.files.pop_back();
        }
        if (!animation.frames.empty())
            animations_.push_back(std::move(animation));
    }
    if (animations_.empty()) {
        error = picture.string() + ": every cell of the sheet is empty";
        return false;
    }
    return true;
}

const SpriteFrames::Animation* SpriteFrames::Find(const std::string& name) const
{
    for (const Animation& a : animations_)
        if (a.name == name)
            return &a;
    return nullptr;
}
