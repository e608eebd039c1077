// The engine's stop leaves every service empty, so that a started-again
// engine (the editor restarts the game in one process) begins from nothing.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "GSys/Cache/GCache.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Input/GInput.h"
#include "GSys/Input/GTimer.h"
#include "GSys/Sound/GSound.h"
#include "GSys/Sound/GSoundKit.h"
#include "GSys/Sprites/GAnimData.h"
#include "GSys/World/GArea.h"
#include "GSys/World/GMap.h"

namespace {

constexpr int kKeyA = 65;

class EngineStopTest : public EngineFixture {};

TEST_F(EngineStopTest, EveryServiceIsEmptyAfterTheStop)
{
    Write("kit.snd", "");
    ASSERT_TRUE(GSoundKit::Load("kit.snd", true));
    ASSERT_EQ(LuaDoString("shot = GFX_GetScreen(0, 0, 1, 1) area = GArea_New()"
                          " GMap_Resize(80, 40) walker = GMap_WONew(5) GTimer_Setup(60)"),
              0);
    const double area = LuaGetNumber("area");
    ASSERT_NE(GAreas::Instance().Find(area), nullptr);
    ASSERT_GT(GCache::Instance().Count(), 0);
    ASSERT_FALSE(GMap::Instance().Walkers().empty());
    GFile* open = GFileManager::Instance().Open("scratch.txt", "w");
    ASSERT_TRUE(GFileManager::Instance().IsOpen(open));
    GKeyboard::Instance().SetDown(kKeyA, true);

    GSys_Shutdown();

    EXPECT_EQ(GCache::Instance().Count(), 0);
    EXPECT_EQ(GSoundKit::Find("kit.snd"), nullptr);
    EXPECT_EQ(GAreas::Instance().Find(area), nullptr);
    EXPECT_TRUE(GMap::Instance().Walkers().empty());
    EXPECT_EQ(GMap::Instance().Width(), 100);
    EXPECT_FALSE(GFileManager::Instance().IsOpen(open));
    EXPECT_TRUE(GFileManager::Instance().Packs().empty());
    EXPECT_EQ(GTimer::Instance().Rate(), 30);
    EXPECT_FALSE(GKeyboard::Instance().IsDown(kKeyA));
    EXPECT_FALSE(GSound::Instance().IsOpen());
    EXPECT_FALSE(GAnimData::Instance().IsOpen());
}

}  // namespace
