// The words after "-sprite" as a job, or refused with the word at fault.
#include <gtest/gtest.h>

#include "shell/SpriteJob.h"

namespace {

TEST(SpriteJob, OptionsSetTheBuildOrAreRefusedByName)
{
    std::string error;
    const auto job = SpriteJob_Parse({"frames", "animdesc/hero.sp8", "--sheet", "4x8", "--fps", "12", "--offset",
                                      "-2,5", "--hotspot", "3,40", "--key", "FF00fe", "--depth", "--sound",
                                      "walk_0,3,steps/step.wav", "--replace"},
                                     error);
    // On failure the parser's error text is printed, so a broken case shows the word it refused.
    ASSERT_TRUE(job) << error;
    EXPECT_EQ(job->sheet, std::make_pair(4, 8));
    EXPECT_EQ(job->settings.all.fps, 12);
    EXPECT_EQ(std::make_pair(job->settings.all.offsetX, job->settings.all.offsetY), std::make_pair(-2, 5));
    EXPECT_EQ(job->settings.all.hotSpot, std::make_pair(3, 40));
    // The key is read as hexadecimal regardless of letter case, so "FF00fe" becomes 0xFF00FE.
    EXPECT_EQ(job->settings.key, 0xFF00FEu);
    // "--depth" and "--replace" take no value word, while each other option consumes the word
    // after it.
    EXPECT_TRUE(job->settings.depth && job->replace);
    ASSERT_EQ(job->settings.sounds.size(), 1u);
    EXPECT_EQ(job->settings.sounds[0].sound, "steps/step.wav");
    // The sound value "walk_0,3,steps/step.wav" is split on commas; the second field gives frame 3
    // and the third gives the sound path.
    EXPECT_EQ(job->settings.sounds[0].frame, 3);

    // Each case pairs refused words with text the error must contain, usually the option and its
    // bad value, such as "--fps 0".
    const struct {
        std::vector<std::string> words;
        const char* reason;
    } refused[] = {
        {{"frames"}, "are wanted"},
        {{"frames", "--fps", "3"}, "are wanted"},
        {{"frames", "hero.png"}, "ends in .sp8"},
        {{"frames", "hero.sp8", "--fps"}, "--fps is not understood"},
        {{"frames", "hero.sp8", "--fps", "0"}, "--fps 0"},
        {{"frames", "hero.sp8", "--offset", "2"}, "--offset 2"},
        {{"frames", "hero.sp8", "--key", "red"}, "--key red"},
        {{"frames", "hero.sp8", "--sheet", "4x0"}, "--sheet 4x0"},
        {{"frames", "hero.sp8", "--sound", "walk,x,step"}, "--sound walk,x,step"},
        {{"frames", "hero.sp8", "--colour", "1"}, "--colour 1"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(SpriteJob_Parse(c.words, error)) << c.reason;
        // One error string is reused across cases, so only containment of the reason is checked.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
