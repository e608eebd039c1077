#include "editor/model/SpriteBuild.h"

#include <algorithm>

#include "GSys/Sprites/GSprIndex.h"
#include "editor/model/SpriteFrames.h"
#include "platform/PathResolver.h"

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Slashed(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

const SpriteAnimationSettings& SpriteSettings::For(const std::string& animation) const
{
    const auto found = animations.find(animation);
    return found == animations.end() ? all : found->second;
}

GSprSource SpriteBuild::Source(const SpriteFrames& frames, const SpriteSettings& settings)
{
    GSprSource source;
    source.key = settings.key;
    source.sounds = settings.sounds;
    for (const SpriteFrames::Animation& a : frames.Animations()) {
        const SpriteAnimationSettings& s = settings.For(a.name);
        GSprAnimIn animation{a.name, s.fps, s.offsetX, s.offsetY, a.frames};
        for (GSprFrameIn& frame : animation.frames) {
            if (s.hotSpot)
                std::tie(frame.hotX, frame.hotY) = *s.hotSpot;
            if (!settings.depth)
                frame.depth.clear();
            else if (frame.depth.empty())
                frame.depth.assign(frame.argb.size(), 0);
        }
        source.animations.push_back(std::move(animation));
    }
    return source;
}

bool SpriteBuild::IsPacked(const std::string& spritePath)
{
    const std::string path = Lower(Slashed(spritePath));
    return path.starts_with("animdesc/") || path.find("/animdesc/") != std::string::npos;
}

std::string SpriteBuild::PathProblem(const std::string& spritePath)
{
    const std::filesystem::path path(Slashed(spritePath));
    if (Lower(path.extension().string()) != ".sp8" || path.stem().empty())
        return spritePath + ": a sprite's file name ends in .sp8";
    return {};
}

bool SpriteBuild::Exists(const std::string& spritePath)
{
    PathResolver& paths = PathResolver::instance();
    const std::string path = Slashed(spritePath);
    if (IsPacked(path))
        return paths.find("data/graphic/animdesc/" + std::filesystem::path(path).filename().string()).has_value();
    return paths.find(path).has_value();
}

bool SpriteBuild::Write(const std::string& spritePath, const GSprSource& source, std::string& error)
{
    if (error = PathProblem(spritePath); !error.empty())
        return false;
    const std::string path = Slashed(spritePath);
    PathResolver& paths = PathResolver::instance();
    const bool written = IsPacked(path) ? GSprIndex::Add(std::filesystem::path(path).stem().string(), source, &error)
                                        : GSprWriter::Write(paths.forWrite(path), source, &error);
    paths.invalidate();
    return written;
}
