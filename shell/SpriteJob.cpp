/*
 * Turns the words after "-sprite" into a SpriteJob and runs it. SpriteJob_Parse takes the two
 * positional words, then the flags and the option/value pairs, each pair through Take, and checks
 * the sprite path last. SpriteJob_Run refuses an existing sprite without --replace, gathers the
 * frames from a folder or a sheet and starts the engine; Build then writes the sprite and loads it
 * back. The engine is shut down on both the normal and the exception path.
 */
#include "shell/SpriteJob.h"

#include <charconv>
#include <cstdio>

#include "GSys/Core/GException.h"
#include "GSys/GSys.h"
#include "GSys/Sprites/GSpr.h"
#include "editor/model/SpriteFrames.h"
#include "platform/PathResolver.h"

const char* const kSpriteJobHelp =
    "  -sprite FRAMES SPRITE [OPTION...]\n"
    "                 build the sprite SPRITE (a .sp8 path in the data tree; packed through the sprite\n"
    "                 index when it lies in an animdesc folder) from the folder of frame pictures FRAMES\n"
    "                 (walk_3_07.png is frame 7 of the animation walk_3; .png, .tga, .bmp) and end.\n"
    "                 Options: --sheet COLUMNSxROWS (FRAMES is one picture cut into rows of frames),\n"
    "                 --fps N, --offset X,Y, --hotspot X,Y (default: each frame's bottom centre),\n"
    "                 --key RRGGBB (transparent colour; default: the alpha channel), --depth,\n"
    "                 --sound ANIMATION,FRAME,SOUND (repeatable), --replace (an existing sprite)\n";

namespace {

// "A<separator>B" as two whole numbers.
std::optional<std::pair<int, int>> Pair(const std::string& text, char separator)
{
    // Splits at the first separator, and each side must be a whole number with nothing left over:
    // "4x2" gives (4, 2), while "4x" and "4x2y" give none.
    const std::size_t cut = text.find(separator);
    if (cut == std::string::npos)
        return std::nullopt;
    int a = 0, b = 0;
    const char* end = text.data() + text.size();
    const auto first = std::from_chars(text.data(), text.data() + cut, a);
    const auto second = std::from_chars(text.data() + cut + 1, end, b);
    if (first.ec != std::errc() || first.ptr != text.data() + cut || second.ec != std::errc() || second.ptr != end)
        return std::nullopt;
    return std::make_pair(a, b);
}

std::optional<int> Number(const std::string& text, int base = 10)
{
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // "12a" fails here because the parse stopped before the end.
    if (ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// One option and its value into the job; false when it makes no sense.
bool Take(SpriteJob& job, const std::string& option, const std::string& value)
{
    SpriteAnimationSettings& all = job.settings.all;
    if (option == "--sheet") {
        job.sheet = Pair(value, 'x');
        return job.sheet && job.sheet->first > 0 && job.sheet->second > 0;
    }
    if (option == "--fps") {
        const auto fps = Number(value);
        // fps is written even when it is invalid; a false return ends the parse with an error, so
        // that value is never used.
        all.fps = fps.value_or(0);
        return fps && *fps >= 1 && *fps <= 65535;
    }
    if (option == "--offset") {
        const auto offset = Pair(value, ',');
        if (offset)
            std::tie(all.offsetX, all.offsetY) = *offset;
        return offset.has_value();
    }
    if (option == "--hotspot") {
        all.hotSpot = Pair(value, ',');
        return all.hotSpot.has_value();
    }
    if (option == "--key") {
        // Only exactly six characters are read, in base 16, with no "0x" prefix.
        const auto key = value.size() == 6 ? Number(value, 16) : std::nullopt;
        if (key)
            job.settings.key = static_cast<std::uint32_t>(*key);
        return key.has_value();
    }
    if (option == "--sound") {
        const auto sound = SpriteBuild::ParseSound(value);
        if (sound)
            job.settings.sounds.push_back(*sound);
        return sound.has_value();
    }
    return false;
}

int Fail(const std::string& text)
{
    std::fprintf(stderr, "KRE_Edit -sprite: %s\n", text.c_str());
    return 1;
}

// Writes, then reads the sprite back as the game will.
int Build(const SpriteJob& job, const SpriteFrames& frames)
{
    std::string error;
    const GSprSource source = SpriteBuild::Source(frames, job.settings);
    if (!SpriteBuild::Write(job.sprite, source, error))
        return Fail(error);
    // The path read back comes from SpriteBuild::ReadPath, and it is the one named in both
    // messages below.
    const std::string read = SpriteBuild::ReadPath(job.sprite);
    GSpr sprite;
    if (!sprite.LoadFrom(read))
        return Fail(read + " was written but the game cannot read it (see gsys.log)");
    // Frames are counted in the source that was written, animations in the sprite that was read
    // back.
    std::size_t count = 0;
    for (const GSprAnimIn& a : source.animations)
        count += a.frames.size();
    std::printf("Wrote %s: %d animations, %zu frames\n", read.c_str(), sprite.AnimationCount(), count);
    return 0;
}

}  // namespace

std::optional<SpriteJob> SpriteJob_Parse(const std::vector<std::string>& words, std::string& error)
{
    // The first two words are positional; an option in their place means one of them is missing.
    if (words.size() < 2 || words[0].starts_with("--") || words[1].starts_with("--")) {
        error = "a folder of frames and a sprite path are wanted: -sprite FRAMES SPRITE [OPTION...]";
        return std::nullopt;
    }
    SpriteJob job{words[0], words[1], std::nullopt, false, {}};
    for (std::size_t i = 2; i < words.size(); ++i) {
        // These two flags take no value; every other option consumes the next word, hence the ++i
        // below.
        if (words[i] == "--replace" || words[i] == "--depth") {
            (words[i] == "--replace" ? job.replace : job.settings.depth) = true;
            continue;
        }
        if (i + 1 >= words.size() || !Take(job, words[i], words[i + 1])) {
            // Example: a trailing "--fps" gives "the option --fps is not understood", and "--fps
            // 0" gives "the option --fps 0 is not understood".
            error = "the option " + words[i] + (i + 1 < words.size() ? " " + words[i + 1] : "") + " is not understood";
            return std::nullopt;
        }
        ++i;
    }
    // An empty text from PathProblem means the path is accepted.
    if (error = SpriteBuild::PathProblem(job.sprite); !error.empty())
        return std::nullopt;
    return job;
}

int SpriteJob_Run(const SpriteJob& job)
{
    // Checked before any frame is gathered, so a refused job reads no pictures.
    if (SpriteBuild::Exists(job.sprite) && !job.replace)
        return Fail(job.sprite + " already exists; --replace replaces it");
    SpriteFrames frames;
    std::string error;
    const auto found = PathResolver::instance().find(job.frames);
    // A frames path the resolver cannot find is used as given.
    const std::filesystem::path from = found.value_or(std::filesystem::path(job.frames));
    const bool gathered = job.sheet ? frames.FromSheet(from, job.sheet->first, job.sheet->second, error)
                                    : frames.FromFolder(from, error);
    if (!gathered)
        return Fail(error);
    // Starts as failure, so a throw from GSys_Start or GSys_StartModules still ends with status 1
    // after its message.
    int status = 1;
    try {
        // The packed layout rebuilds the index through the engine, which
        // also reads the new sprite back.
        GSys_Start({.packsOptional = true});
        GSys_StartModules();
        status = Build(job, frames);
    } catch (const Exception& e) {
        status = Fail(e.text());
    }
    // Runs after both the normal and the caught path.
    GSys_Shutdown();
    return status;
}
