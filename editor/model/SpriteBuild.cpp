#include "editor/model/SpriteBuild.h"

#include <charconv>

#include "GSys/Cache/GCache.h"
#include "GSys/Sprites/GSpr.h"
#include "GSys/Sprites/GSprIndex.h"
#include "editor/model/SpriteFrames.h"
#include "platform/PathResolver.h"

namespace {

// Of a sprite's name as GSpr::Name gives it.
bool InIndexFolder(const std::string& name)
{
    return name.starts_with("animdesc/") || name.find("/animdesc/") != std::string::npos;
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
    return InIndexFolder(GSpr::Name(spritePath));
}

std::string SpriteBuild::PathProblem(const std::string& spritePath)
{
    const std::filesystem::path path(GSpr::Name(spritePath));
    if (path.extension() != ".sp8" || path.stem().empty())
        return spritePath + ": a sprite's file name ends in .sp8";
    return {};
}

bool SpriteBuild::Exists(const std::string& spritePath)
{
    PathResolver& paths = PathResolver::instance();
    const std::string path = GSpr::Name(spritePath);
    // A packed sprite also replaces its inline source under animdata.
    const std::string name = std::filesystem::path(path).filename().string();
    if (InIndexFolder(path))
        return paths.find("data/graphic/animdesc/" + name) || paths.find("data/graphic/animdata/" + name);
    return paths.find(path).has_value();
}

bool SpriteBuild::Write(const std::string& spritePath, const GSprSource& source, std::string& error)
{
    if (error = PathProblem(spritePath); !error.empty())
        return false;
    const std::string path = GSpr::Name(spritePath);
    PathResolver& paths = PathResolver::instance();
    const std::string stem = std::filesystem::path(path).stem().string();
    const bool written = InIndexFolder(path) ? GSprIndex::Add(stem, source, &error)
                                             : GSprWriter::Write(paths.forWrite(path), source, &error);
    paths.invalidate();
    return written;
}

std::string SpriteBuild::ReadPath(const std::string& spritePath)
{
    const std::string path = GSpr::Name(spritePath);
    return InIndexFolder(path) ? "data/graphic/animdesc/" + std::filesystem::path(path).filename().string() : path;
}

GSpr* SpriteBuild::LoadWritten(const std::string& spritePath)
{
    const int index = GSpr::Register(ReadPath(spritePath));
    auto* sprite = dynamic_cast<GSpr*>(GCache::Instance().Get(index));
    // A sprite the cache held from before is read again from the new files.
    return sprite && sprite->Load() ? sprite : nullptr;
}

std::unique_ptr<GSpr> SpriteBuild::Preview(const GSprSource& source, std::string& error)
{
    const std::string bytes = GSprWriter::Bytes(source, &error);
    if (bytes.empty())
        return nullptr;
    auto sprite = std::make_unique<GSpr>();
    if (!sprite->LoadBytes(bytes)) {
        error = "the engine cannot read the sprite (see gsys.log)";
        return nullptr;
    }
    for (int a = 0; a < sprite->AnimationCount(); ++a) {
        sprite->Animation(a)->offsetX = source.animations[static_cast<std::size_t>(a)].offsetX;
        sprite->Animation(a)->offsetY = source.animations[static_cast<std::size_t>(a)].offsetY;
    }
    return sprite;
}

std::optional<GSprSoundIn> SpriteBuild::ParseSound(const std::string& text)
{
    const std::size_t first = text.find(','), second = text.find(',', first + 1);
    if (first == 0 || second == std::string::npos || second + 1 >= text.size())
        return std::nullopt;
    int frame = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + first + 1, text.data() + second, frame);
    if (ec != std::errc() || ptr != text.data() + second || frame < 0)
        return std::nullopt;
    return GSprSoundIn{text.substr(0, first), frame, text.substr(second + 1)};
}
