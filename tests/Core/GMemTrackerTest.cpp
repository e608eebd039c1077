// The memory tracker: block layout and guards, the error log, the leak
// report. Each test works in a folder of its own, where the tracker writes
// "memory.log" and "memleaks.log".
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "GSys/Core/GMem.h"
#include "GSys/Core/GMemTracker.h"

namespace fs = std::filesystem;

namespace {

class GMemTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test runs in a folder named after the process id and the test. The folder is
        // emptied first and made current, so the tracker's logs land there, and the tracker's
        // settings are reset.
        previous_ = fs::current_path();
        folder_ = fs::temp_directory_path() /
                  ("kre_memory_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::current_path(folder_);
        Tracker().Settings() = {};
    }

    void TearDown() override
    {
        Tracker().Settings() = {};
        // The working directory is restored before the folder is removed.
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

    static GMemTracker& Tracker() { return GMemTracker::Instance(); }

    static std::string Read(const char* name)
    {
        // Binary mode keeps the "\r\n" line ends that the expected texts include.
        std::ifstream file(name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    fs::path previous_, folder_;
};

TEST_F(GMemTrackerTest, BlocksAreGuardedAlignedAndFilled)
{
    const struct {
        std::size_t size;
    } cases[] = {{10}, {0}, {1}, {4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto* block = static_cast<std::uint8_t*>(Tracker().AllocateFor(c.size, kMemNew, __FILE__, __LINE__, "Test"));
        ASSERT_TRUE(block);
        const GMemUnit* unit = Tracker().Find(block);
        ASSERT_TRUE(unit);
        EXPECT_EQ(unit->reportedSize, c.size);
        // The guards add 32 bytes, 16 of them before the returned address, so for size 10 the unit
        // is 42 bytes. Since the returned address is 32-aligned, the unit itself starts 16 bytes
        // past a 32-byte boundary.
        EXPECT_EQ(unit->actualSize, c.size + 32);
        EXPECT_EQ(unit->reportedAddress, unit->actualAddress + 16);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 32, 0u) << "pixel planes want 32-byte alignment";
        // The source file is kept without its directories, as the leak report below also shows for
        // "GSys/World/GMap.cpp".
        EXPECT_STREQ(unit->sourceFile, "GMemTrackerTest.cpp");
        std::uint32_t word = 0;
        std::memcpy(&word, unit->actualAddress, 4);
        EXPECT_EQ(word, GMemTracker::kPrefix);
        // The postfix starts right after the last reported byte, so it is the first thing an
        // overrun writes over.
        std::memcpy(&word, block + c.size, 4);
        EXPECT_EQ(word, GMemTracker::kPostfix);
        // The fill pattern is checked only where a whole 4-byte word fits.
        if (c.size >= 4) {
            std::memcpy(&word, block, 4);
            EXPECT_EQ(word, GMemTracker::kUnused);
        }
        Tracker().Release(block, kMemDelete);
        EXPECT_FALSE(Tracker().Find(block));
    }
    EXPECT_FALSE(fs::exists("memory.log")) << "nothing went wrong";
}

TEST_F(GMemTrackerTest, ValidationFindsAnOverrun)
{
    auto* block = static_cast<std::uint8_t*>(Tracker().AllocateFor(10, kMemNew, __FILE__, __LINE__, "Test"));
    // Breaks the postfix. The damage is found only because the next allocation validates every
    // unit while alwaysValidateAll is set.
    block[10] = 0;  // one byte past the end
    Tracker().Settings().alwaysValidateAll = true;
    void* next = Tracker().AllocateFor(4, kMemNew, __FILE__, __LINE__, "Test");
    Tracker().Settings().alwaysValidateAll = false;
    const std::string log = Read("memory.log");
    EXPECT_NE(log.find("[!] A memory allocation unit was corrupt because of an overrun:\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Size (reported)   : 0x0000000A (        10 bytes     )"), std::string::npos) << log;
    EXPECT_NE(log.find("While validting all allocation units, 1 allocation unit(s) were found to have problems"),
              std::string::npos);
    block[10] = static_cast<std::uint8_t>(GMemTracker::kPostfix >> 16);
    Tracker().Release(next, kMemDelete);
    Tracker().Release(block, kMemDelete);
}

TEST_F(GMemTrackerTest, ASecondReleaseIsLoggedAndHarmless)
{
    void* block = Tracker().AllocateFor(32, kMemNew, __FILE__, __LINE__, "Test");
    const auto units = Tracker().Statistics().units;
    Tracker().Release(block, kMemDelete);
    // The second release finds no unit, so it is logged once and changes nothing; units drops by
    // exactly one.
    Tracker().Release(block, kMemDelete);
    EXPECT_EQ(Read("memory.log"), "[!] Request to deallocate RAM that was never allocated\r\n");
    EXPECT_EQ(Tracker().Statistics().units, units - 1);
    Tracker().Release(nullptr, kMemDelete);  // accepted, not logged
    EXPECT_EQ(Read("memory.log"), "[!] Request to deallocate RAM that was never allocated\r\n");
}

TEST_F(GMemTrackerTest, TheLeakReportListsWhatIsLeftAndGoesWhenNothingIs)
{
    // __LINE__ + 1 is the line of the allocation below, which is the line the report names.
    const int line = __LINE__ + 1;
    void* leaked = Tracker().AllocateFor(10, kMemNewArray, "GSys/World/GMap.cpp", line, "Resize");
    Tracker().WriteLeakReport();
    const std::string report = Read("memleaks.log");
    EXPECT_NE(report.find("Memory leak report for:"), std::string::npos);
    EXPECT_NE(report.find("1 memory leak found:\r\n"), std::string::npos) << report;
    char owner[64];
    // The line number is written as five digits, padded with zeros.
    std::snprintf(owner, sizeof owner, "new[]       N       N    GMap.cpp(%05d)::Resize\r\n", line);
    EXPECT_NE(report.find(owner), std::string::npos) << report;
    EXPECT_NE(report.find("0x0000000A"), std::string::npos) << "reported size";
    EXPECT_NE(report.find("0x00000008 new[]"), std::string::npos) << "8 of the 10 bytes still hold the unused pattern";

    Tracker().Release(leaked, kMemDeleteArray);
    Tracker().WriteLeakReport();
    // With no leak left, no "memleaks.log" remains after the report is written.
    EXPECT_FALSE(fs::exists("memleaks.log"));
    // and blocks come as before once the reservoir went back to the heap
    void* again = Tracker().AllocateFor(1, kMemNew, __FILE__, __LINE__, "Test");
    EXPECT_TRUE(Tracker().Find(again));
    Tracker().Release(again, kMemDelete);
}

TEST_F(GMemTrackerTest, SizesAndOwnersAreWrittenAsTheLogsShowThem)
{
    const struct {
        std::uint32_t bytes;
        const char* text;
    } sizes[] = {
        {10, "        10 bytes     "},
        {1024, "     1,024 bytes     "},
        {1536, "     1,536 (   1.50K)"},
        {3145728, " 3,145,728 (   3.00M)"},
    };
    // 3,145,728 is 3 × 1,048,576 and shows as 3.00M, and 1,536 is 1.5 × 1,024 and shows as 1.50K,
    // while 1,024 itself still shows as bytes.
    for (const auto& s : sizes)
        EXPECT_EQ(GMemTracker::SizeText(s.bytes), s.text);
    EXPECT_EQ(GMemTracker::OwnerText("GMap.cpp", 42, "Load"), "GMap.cpp(00042)::Load");
    EXPECT_EQ(GMemTracker::OwnerText(nullptr, 0, nullptr), "?\?(00000)::?\?");
}

// The engine's containers and owned objects are charged to the line that made
// them, with the function's bare name, and polymorphic objects go back whole.
struct Base {
    virtual ~Base() = default;
    int base = 1;
};
struct Other {
    virtual ~Other() = default;
    int other = 2;
};
// Other comes first, so the Base part of a Derived does not start the allocation; the test below
// checks this by comparing the Base pointer with dynamic_cast<const void*>.
struct Derived : Other, Base {
    int derived = 3;
};

void ExpectOwner(const void* block, int line)
{
    SCOPED_TRACE(line);
    const GMemUnit* unit = GMemTracker::Instance().Find(block);
    ASSERT_NE(unit, nullptr);
    EXPECT_STREQ(unit->sourceFile, "GMemTrackerTest.cpp");
    EXPECT_EQ(unit->sourceLine, static_cast<std::uint32_t>(line));
    // TestBody is the member function gtest runs for a TEST_F body, so it is the bare function
    // name recorded.
    EXPECT_STREQ(unit->sourceFunction, "TestBody");
}

TEST_F(GMemTrackerTest, ContainersAndObjectsHaveTheirMakersAsOwners)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer the engine's blocks bypass the tracker";
#endif
    GVector<int> made(100);
    // __LINE__ - 1 names the declaration just above; the same pattern marks each maker below.
    const int madeLine = __LINE__ - 1;
    GVector<int> grown;
    const int grownLine = __LINE__ - 1;
    // The resize reallocates, yet the block is still charged to the declaration line.
    grown.resize(1000);
    const GVector<int> copied = made;
    const int copiedLine = __LINE__ - 1;
    GUnique<Base> object = G_MAKE_UNIQUE(Derived);
    const int objectLine = __LINE__ - 1;
    const GString text("a text too long to live inside the string object");
    const int textLine = __LINE__ - 1;
    GString appended;
    const int appendedLine = __LINE__ - 1;
    appended.append(100, 'x');
    const GString textCopy = text;  // copies are mostly made inside containers: the maker stays the owner

    ExpectOwner(made.data(), madeLine);
    ExpectOwner(grown.data(), grownLine);
    ExpectOwner(copied.data(), copiedLine);
    // dynamic_cast<const void*> gives the start of the whole Derived object, which is where the
    // block begins.
    ExpectOwner(dynamic_cast<const void*>(object.get()), objectLine);
    ExpectOwner(text.data(), textLine);
    ExpectOwner(appended.data(), appendedLine);
    ExpectOwner(textCopy.data(), textLine);
    EXPECT_NE(static_cast<const void*>(object.get()), dynamic_cast<const void*>(object.get()));

    // Released through the base that does not start the block: nothing is
    // logged as never handed out.
    object.reset();
    EXPECT_EQ(Read("memory.log").find("never"), std::string::npos) << Read("memory.log");
}

// Kept text stands in for std::string wherever the engine compares, looks
// up or clears it.
TEST(GStringTest, ComparesFindsAndEmptiesAsText)
{
    GString text("walk");
    const std::string same = "walk", other = "Walk";
    EXPECT_TRUE(text == same && same == text && text == "walk" && text == std::string_view("walk"));
    // "Walk" sorts before "walk" because 'W' comes before 'w' in ASCII.
    EXPECT_TRUE(text != other && other < text && text > "Walk");

    HeapTextMap<int> table;
    table.emplace(GString("walk"), 1);
    // The map finds a GString key from a std::string, a std::string_view and a string literal
    // alike.
    EXPECT_EQ(table.count(same), 1u);
    EXPECT_EQ(table.count(std::string_view("walk")), 1u);
    EXPECT_EQ(table.count("walk"), 1u);
    EXPECT_EQ(table.count(other), 0u);

    text = {};  // empties, as for std::string (not a null pointer read as text)
    EXPECT_TRUE(text.empty());
    EXPECT_EQ("Logic/" + GString("a.lua") + '/', "Logic/a.lua/");
}

}  // namespace
