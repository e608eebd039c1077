/*
 * Tests the resource cache through TestObj, whose Load succeeds, fails or throws as told. Each
 * TestObj counts its loads, unloads and deletions in a Counts shared with the fixture. CacheTest
 * starts the engine through EngineFixture and replaces the cache's clock with cacheTime_, so
 * creation and access stamps are plain numbers the tests set. Registration, on-demand loading,
 * preloading, capacity and the GC_* script functions are checked both through C++ calls and
 * through Lua, whose results are read back by global name.
 */
#include <cstdint>
#include <string>

#include "EngineFixture.h"
#include "GSys/Cache/GCache.h"
#include "GSys/Core/GException.h"
#include "GSys/Core/GMem.h"

namespace {

// Shared by reference with every TestObj made for it, so it must outlive them.
struct Counts {
    int loads = 0;
    int unloads = 0;
    int deletes = 0;
};

enum class Outcome { Load, Fail, Throw };

// A resource whose Load answers as told and which counts what happens to it.
class TestObj : public CacheObj {
public:
    TestObj(Counts& counts, Outcome outcome) : counts_(counts), outcome_(outcome) {}
    ~TestObj() override { ++counts_.deletes; }

    // With Throw, failure arrives as an Exception whose text names the path; with Fail, Load just
    // returns false.
    bool Load() override
    {
        ++counts_.loads;
        if (outcome_ == Outcome::Throw)
            throw Exception("Cannot read " + GetPath().Str());
        return outcome_ == Outcome::Load;
    }
    void Unload() override { ++counts_.unloads; }

private:
    Counts& counts_;
    Outcome outcome_;
};

// A started engine in a fresh folder whose cache runs on a clock the test sets.
class CacheTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The lambda captures this fixture, so TearDown sets the clock back to nullptr.
        cache_.SetClock([this] { return cacheTime_; });
    }

    void TearDown() override
    {
        EngineFixture::TearDown();
        cache_.SetClock(nullptr);
    }

    // Every object is made through the factory with the same counts_; nullptr is passed as the
    // extra text.
    int Register(const std::string& path, Outcome outcome = Outcome::Load, bool preload = false, bool force = false)
    {
        return cache_.Register(
            path, [this, outcome] { return G_NEW(TestObj, counts_, outcome); }, nullptr, preload, force);
    }

    static int Occurrences(const std::string& text, const std::string& part)
    {
        int count = 0;
        // Searching again from at + 1 counts overlapping matches too.
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    GCache& cache_ = GCache::Instance();
    Counts counts_;
    std::uint32_t cacheTime_ = 1000;
};

TEST_F(CacheTest, PathsAreKnownWhateverTheirLetterCase)
{
    EXPECT_EQ(Register("Data/Graphic/Hero.SPR"), 0);
    EXPECT_EQ(Register("data/graphic/hero.spr"), 0);
    EXPECT_EQ(Register("DATA/GRAPHIC/HERO.SPR", Outcome::Load, true), 0);
    // Force makes a new entry, but the name keeps answering the first one.
    EXPECT_EQ(Register("data/graphic/HERO.spr", Outcome::Load, false, true), 1);
    EXPECT_EQ(Register("Data/Graphic/Hero.SPR"), 0);

    ASSERT_EQ(LuaDoString("count = GC_GCount() first = GC_GPath(0) second = GC_GPath(1) kind = GC_GType(1)"), 0);
    EXPECT_EQ(LuaGetNumber("count"), 2);
    EXPECT_EQ(LuaGetString("first"), "Data/Graphic/Hero.SPR");
    EXPECT_EQ(LuaGetString("second"), "data/graphic/HERO.spr");
    EXPECT_EQ(LuaGetString("kind"), "CacheObj");
}

TEST_F(CacheTest, RegistrationKeepsTheExtraTextAndStampsCreation)
{
    cacheTime_ = 4321;
    const int index =
        cache_.Register("a.spr", [this] { return G_NEW(TestObj, counts_, Outcome::Load); }, "second text", false, false);
    const CacheObj* object = cache_.Peek(index);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Index(), index);
    EXPECT_EQ(object->ExtraText(), "second text");
    EXPECT_EQ(object->Created(), 4321u);
    EXPECT_FALSE(object->IsLoaded());
    EXPECT_EQ(counts_.loads, 0);
}

TEST_F(CacheTest, PreloadLoadsAgainOnlyWhatWasUnloaded)
{
    const int index = Register("a.spr", Outcome::Load, true);
    EXPECT_TRUE(cache_.Peek(index)->IsLoaded());
    // Preloading an entry that is already loaded does not load it again, so loads stays at 1;
    // after UnloadAll the same path loads it a second time.
    EXPECT_EQ(Register("A.spr", Outcome::Load, true), index);
    EXPECT_EQ(counts_.loads, 1);

    cache_.UnloadAll();
    EXPECT_EQ(Register("a.SPR", Outcome::Load, true), index);
    EXPECT_EQ(counts_.loads, 2);
}

TEST_F(CacheTest, FailedPreloadRemovesOnlyTheEntryJustMade)
{
    const int kept = Register("kept.spr");
    // Trace: kept is 0; "missing.spr" gets slot 1, fails, and is unloaded and deleted, so the
    // count is 1 and unloads and deletes are each 1.
    EXPECT_EQ(Register("missing.spr", Outcome::Fail, true), -1);
    EXPECT_EQ(cache_.Count(), 1);
    EXPECT_EQ(counts_.unloads, 1);
    EXPECT_EQ(counts_.deletes, 1);
    // The name went with it: the next registration makes a fresh entry.
    EXPECT_EQ(Register("missing.spr", Outcome::Fail), 1);

    // A forced duplicate that fails leaves the first entry's name in place.
    EXPECT_EQ(Register("kept.spr", Outcome::Fail, true, true), -1);
    EXPECT_EQ(Register("kept.spr"), kept);

    // A known entry that fails to load again keeps its index.
    EXPECT_EQ(Register("missing.spr", Outcome::Fail, true), -1);
    EXPECT_EQ(cache_.Count(), 2);
    EXPECT_NE(cache_.Peek(1), nullptr);
    EXPECT_EQ(counts_.deletes, 2);
}

TEST_F(CacheTest, GetLoadsOnDemandAndStamps)
{
    const int good = Register("good.spr");
    const int bad = Register("bad.spr", Outcome::Fail);

    cacheTime_ = 2000;
    CacheObj* object = cache_.Get(good);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsLoaded());
    EXPECT_EQ(object->LastAccess(), 2000u);
    cacheTime_ = 3000;
    EXPECT_EQ(cache_.Get(good), object);
    EXPECT_EQ(object->LastAccess(), 3000u);
    EXPECT_EQ(counts_.loads, 1);

    // Peek neither loads nor stamps.
    cacheTime_ = 4000;
    EXPECT_EQ(cache_.Peek(good)->LastAccess(), 3000u);
    EXPECT_FALSE(cache_.Peek(bad)->IsLoaded());
    EXPECT_EQ(counts_.loads, 1);

    // A failed on-demand load gives null but leaves the entry in place. Indices outside
    // 0..Count()-1 give null without logging.
    EXPECT_EQ(cache_.Get(bad), nullptr);
    EXPECT_EQ(cache_.Count(), 2);
    for (int index : {-1, 2, 20000})
        EXPECT_EQ(cache_.Get(index), nullptr) << index;
    EXPECT_EQ(Log(), "");
}

TEST_F(CacheTest, ThrowingLoadIsReportedAndTheObjectHandedOutUnloaded)
{
    cacheTime_ = 5000;
    // The throw is logged, and unlike a false Load the index is still returned. Get tries again,
    // logs a second line and still hands out the object, stamped with the access time.
    const int index = Register("broken.spr", Outcome::Throw, true);
    ASSERT_EQ(index, 0);
    CacheObj* object = cache_.Get(index);
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(object->IsLoaded());
    EXPECT_EQ(object->LastAccess(), 5000u);
    EXPECT_EQ(Log(), "Cannot read broken.spr\nCannot read broken.spr\n");
}

TEST_F(CacheTest, AddedObjectsHaveNoName)
{
    Register("first.spr");
    Counts counts;
    // Add counts the object as loaded without calling Load, even though this one would fail, and
    // gives it no path.
    const int index = cache_.Add(G_NEW(TestObj, counts, Outcome::Fail));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(cache_.Peek(index)->IsLoaded());
    EXPECT_EQ(cache_.Get(index), cache_.Peek(index));
    EXPECT_EQ(counts.loads, 0);
    EXPECT_EQ(cache_.Add(nullptr), -1);

    ASSERT_EQ(LuaDoString("path = GC_GPath(1)"), 0);
    EXPECT_EQ(LuaGetString("path"), "");
    // Reset deletes the added object while the local counts it refers to still exists.
    cache_.Reset();
    EXPECT_EQ(counts.deletes, 1);
}

TEST_F(CacheTest, AccessDelay)
{
    Register("unloaded.spr");
    const int loaded = Register("loaded.spr", Outcome::Load, true);
    // Stamps the loaded entry near the top of the 32-bit clock.
    cacheTime_ = 0xFFFFFF00u;
    cache_.Get(loaded);

    const struct {
        const char* index;
        std::uint32_t now;
        double delay;
    } cases[] = {
        {"0", 0xFFFFFF00u, -1},  // not loaded
        {"1", 0xFFFFFF00u, 0},
        {"1", 0xFFFFFFFFu, 255},
        {"1.9", 0x100u, 512},  // across the clock's wrap; index truncated
        {"2", 0x100u, 0},      // out of range
        {"-1", 0x100u, 0},
    };
    // The delay is now minus the last access in unsigned 32-bit arithmetic. For example,
    // 0xFFFFFFFF - 0xFFFFFF00 is 255, and 0x100 - 0xFFFFFF00 wraps to 0x200, which is 512. An
    // entry that is not loaded gives -1, and an index out of range gives 0.
    for (const auto& c : cases) {
        cacheTime_ = c.now;
        ASSERT_EQ(LuaDoString("delay = GC_GAccessDelay(%s)", c.index), 0);
        EXPECT_EQ(LuaGetNumber("delay"), c.delay) << c.index << " at " << c.now;
    }
}

TEST_F(CacheTest, CleanAllSparesKeptEntriesUnloadAllDoesNot)
{
    const int kept = Register("kept.spr", Outcome::Load, true);
    const int plain = Register("plain.spr", Outcome::Load, true);
    cache_.Peek(kept)->SetKeep(true);

    ASSERT_EQ(LuaDoString("GC_CleanAll() kept = GC_IsLoaded(%d) plain = GC_IsLoaded(%d)", kept, plain), 0);
    EXPECT_EQ(LuaGetNumber("kept"), 1);
    EXPECT_EQ(LuaGetNumber("plain"), 0);
    EXPECT_EQ(counts_.unloads, 1);

    // CleanAll unloaded only the plain entry, so unloads is 1; UnloadAll then adds two more
    // unloads and leaves both entries unloaded.
    ASSERT_EQ(LuaDoString("GC_UnloadAll() kept = GC_IsLoaded(%d) plain = GC_IsLoaded(%d)", kept, plain), 0);
    EXPECT_EQ(LuaGetNumber("kept"), 0);
    EXPECT_EQ(LuaGetNumber("plain"), 0);
    EXPECT_EQ(counts_.unloads, 3);
}

TEST_F(CacheTest, PreloadAllLoadsWhatIsNotLoaded)
{
    const int loaded = Register("loaded.spr", Outcome::Load, true);
    const int waiting = Register("waiting.spr");
    const int failing = Register("failing.spr", Outcome::Fail);
    cacheTime_ = 7000;

    ASSERT_EQ(LuaDoString("GC_PreloadAll() a = GC_IsLoaded(%d) b = GC_IsLoaded(%d) c = GC_IsLoaded(%d)", loaded,
                          waiting, failing),
              0);
    EXPECT_EQ(LuaGetNumber("a"), 1);
    EXPECT_EQ(LuaGetNumber("b"), 1);
    EXPECT_EQ(LuaGetNumber("c"), 0);
    EXPECT_EQ(counts_.loads, 3);  // the loaded entry was not loaded again
    // Only the entry that PreloadAll loaded is stamped with 7000; the one already loaded keeps its
    // older stamp.
    EXPECT_EQ(cache_.Peek(waiting)->LastAccess(), 7000u);
    EXPECT_NE(cache_.Peek(loaded)->LastAccess(), 7000u);
}

TEST_F(CacheTest, WarnsOneShortOfCapacityAndRefusesWhenFull)
{
    const std::string warning = std::string(GCache::kFullWarning) + "\n";
    for (int i = 0; i < GCache::kWarnAt - 1; ++i)
        ASSERT_EQ(Register("p" + std::to_string(i)), i);
    EXPECT_EQ(Log(), "");

    // The loop leaves kWarnAt - 1 entries without a warning. This registration brings the count to
    // kWarnAt and warns, and so does a known path while the count stays there.
    EXPECT_EQ(Register("p" + std::to_string(GCache::kWarnAt - 1)), GCache::kWarnAt - 1);
    EXPECT_EQ(Log(), warning);
    // Also a known path at that count.
    EXPECT_EQ(Register("p0"), 0);
    EXPECT_EQ(Occurrences(Log(), warning), 2);

    // "last" gets index kWarnAt, which equals kCapacity - 1 here, so the warning comes one entry
    // short of full; this registration adds no warning.
    EXPECT_EQ(Register("last"), GCache::kCapacity - 1);
    EXPECT_EQ(Occurrences(Log(), warning), 2);

    // When the cache is full, new and forced registrations give -1 while known names still answer.
    // A refused Add leaves the object with its caller, hence the GMem_Delete below, and no TestObj
    // of counts_ is deleted.
    EXPECT_EQ(Register("beyond"), -1);
    EXPECT_EQ(Register("p1", Outcome::Load, false, true), -1);
    EXPECT_EQ(Register("p1"), 1);
    Counts counts;
    TestObj* extra = G_NEW(TestObj, counts, Outcome::Load);
    EXPECT_EQ(cache_.Add(extra), -1);
    GMem_Delete(extra);
    EXPECT_EQ(cache_.Count(), GCache::kCapacity);
    EXPECT_EQ(counts_.deletes, 0);
}

TEST_F(CacheTest, ClearDeletesEveryEntryAndForgetsTheNames)
{
    Register("a.spr", Outcome::Load, true);
    Register("b.spr");
    // Reset unloads every entry, loaded or not (two unloads), deletes both and forgets their
    // names, so "B.SPR" starts again at index 0.
    cache_.Reset();
    EXPECT_EQ(cache_.Count(), 0);
    EXPECT_EQ(counts_.unloads, 2);
    EXPECT_EQ(counts_.deletes, 2);
    EXPECT_EQ(Register("B.SPR"), 0);

    // Shutdown deletes the entry made after Reset; the engine is then started again, as the test
    // found it.
    GSys_Shutdown();
    EXPECT_EQ(counts_.deletes, 3);
    GSys_Start({.packsOptional = true});
}

TEST_F(CacheTest, ScriptsGetNeutralResultsForIndicesOutOfRange)
{
    Register("only.spr", Outcome::Load, true);
    // Index 1 is past the single entry, -1 is below it and 1e12 is far beyond; none of them raises
    // an error or logs.
    ASSERT_EQ(LuaDoString("path = GC_GPath(1) kind = GC_GType(-1) loaded = GC_IsLoaded(1e12) "
                          "n = GC_GPath(0/0)"),
              0);
    EXPECT_STREQ(LuaGetType("path"), "nil");
    EXPECT_STREQ(LuaGetType("kind"), "nil");
    EXPECT_EQ(LuaGetNumber("loaded"), 0);
    EXPECT_EQ(LuaGetString("n"), "only.spr");  // NaN reads as index 0
    EXPECT_EQ(Log(), "");
}

TEST_F(CacheTest, ScriptsGetTheArgumentErrorForNonNumbers)
{
    for (const char* call : {"GC_GPath('x')", "GC_GType()", "GC_GAccessDelay({})", "GC_IsLoaded(nil)"}) {
        EXPECT_NE(LuaDoString("%s", call), 0) << call;
        // The function name is the call text before "(", and it is used to match Lua's "bad
        // argument #1" message.
        const std::string name = std::string(call).substr(0, std::string(call).find('('));
        EXPECT_NE(Log().find("bad argument #1 to '" + name + "'"), std::string::npos) << Log();
    }
}

TEST_F(CacheTest, MemoryUsageCountsLargeBlocks)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer the engine's blocks bypass the tracker that counts them";
#endif
    // 16 << 20 is 16,777,216 bytes, and the usage reported to scripts must grow by at least that.
    constexpr std::size_t kBlock = 16 << 20;  // far above the heap's direct-mapping threshold
    ASSERT_EQ(LuaDoString("before = GMem_Usage()"), 0);
    void* block = G_ALLOC(kBlock);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(LuaDoString("after = GMem_Usage()"), 0);
    GMem_Free(block);
    EXPECT_GT(LuaGetNumber("before"), 0);
    EXPECT_GE(LuaGetNumber("after") - LuaGetNumber("before"), static_cast<double>(kBlock));
}

}  // namespace
