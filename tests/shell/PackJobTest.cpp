#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "GSys/Core/GMem.h"
#include "GSys/Files/GMemFile.h"
#include "GSys/Files/GPack.h"
#include "platform/PathResolver.h"
#include "shell/PackJob.h"

namespace fs = std::filesystem;

namespace {

TEST(PackJob, TakesTheFirstTwoBracketsOfTheWholeLine)
{
    using Names = std::optional<std::pair<std::string, std::string>>;
    const struct {
        const char* line;
        Names names;
    } cases[] = {
        {"-pack [sound.kre] [data/sound]", Names({"sound.kre", "data/sound"})},
        {"-pack[a b.kre][dir with blanks]", Names({"a b.kre", "dir with blanks"})},
        {"[x] -pack [y] [z]", Names({"x", "y"})},  // a bracket before the switch counts
        {"-pack [only.kre]", std::nullopt},
        {"-pack [a.kre] [dir", std::nullopt},
        {"-pack a.kre dir", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackJob_Parse(c.line), c.names) << c.line;
}

TEST(PackJob, PacksADirectoryThatReadsBack)
{
    const fs::path previous = fs::current_path();
    const fs::path folder = fs::temp_directory_path() / ("kre_packjob_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "Data/Sound/Voices");
    fs::current_path(folder);
    std::ofstream("Data/Sound/Door.wav", std::ios::binary) << "door";
    std::ofstream("Data/Sound/Voices/Hi.wav", std::ios::binary) << "hi";
    PathResolver::instance().invalidate();

    EXPECT_EQ(PackJob_Run("sound.kre", "data\\sound"), 0);
    GPack pack;
    ASSERT_TRUE(pack.OpenPack("sound.kre", "data/sound/"));
    GMemFile* entry = pack.OpenEntry("voices/hi.wav");
    ASSERT_TRUE(entry);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry->GetData()), entry->Size()), "hi");
    GMem_Delete(entry);

    EXPECT_NE(PackJob_Run("other.kre", "data/missing"), 0);
    EXPECT_FALSE(fs::exists("other.kre"));
    fs::current_path(previous);
    fs::remove_all(folder);
}

}  // namespace
