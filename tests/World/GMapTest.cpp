// The walk map's grid: reads and writes at the edges, brush painting, the
// flood fill, the line-of-sight test, resizing, the map file and the map's
// files on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "GSys/Core/GError.h"
#include "GSys/World/GMap.h"
#include "GSys/World/GMapFile.h"

namespace {

using Picture = std::vector<std::string>;

// A grid from rows of digits, one digit per cell.
void Draw(GMap& map, const Picture& rows)
{
    // Draw reads a size in pixels, so the digit counts are multiplied by the cell size. It assumes
    // at least one row and that every row is as long as the first. Example: {"123", "456"} becomes
    // a 3 x 2 grid, and each character minus '0' is the cell's value.
    map.Resize(static_cast<int>(rows[0].size()) * GMap::kCellSize, static_cast<int>(rows.size()) * GMap::kCellSize);
    // After Resize, Width and Height count cells, not pixels, so they match the picture's columns
    // and rows.
    for (int y = 0; y < map.Height(); ++y)
        for (int x = 0; x < map.Width(); ++x)
            map.Set(x, y, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] - '0');
}

// The grid as rows of digits ('*' for values above 9).
Picture Show(const GMap& map)
{
    // Each cell stays one character, so a whole picture compares as a vector of strings and a
    // failure prints the grid as it looks.
    Picture rows;
    for (int y = 0; y < map.Height(); ++y) {
        std::string row;
        for (int x = 0; x < map.Width(); ++x) {
            const int value = map.Get(x, y);
            row += value > 9 ? '*' : static_cast<char>('0' + value);
        }
        rows.push_back(row);
    }
    return rows;
}

// Row gives the raw values, for tests whose cells go above 9, where Show would turn them all into
// '*'.
std::vector<int> Row(const GMap& map, int y)
{
    std::vector<int> row;
    for (int x = 0; x < map.Width(); ++x)
        row.push_back(map.Get(x, y));
    return row;
}

// Collects what the error reporter is given, without the brake.
class Messages {
public:
    // The reporter is one shared instance, so each Messages starts it from Reset. The clock moves
    // 1000 ahead on every reading, so successive reports never see the same time. The echo copies
    // every line into lines.
    Messages()
    {
        GErrorReporter::Instance().Reset();
        GErrorReporter::Instance().SetClock([this] { return clock_ += 1000; });
        GErrorReporter::Instance().SetEcho([this](const std::string& line) { lines.push_back(line); });
    }
    // Both hooks capture this, so they are removed here. Otherwise a later report would call into
    // a destroyed object.
    ~Messages()
    {
        GErrorReporter::Instance().SetEcho(nullptr);
        GErrorReporter::Instance().SetClock(nullptr);
    }
    // Holds the echoed lines in the order they were reported; tests check the count and look for a
    // name in them.
    std::vector<std::string> lines;

private:
    // Starts at 0, so the first reading of the clock is 1000.
    std::uint32_t clock_ = 0;
};

// A map nobody has resized already has a full grid of 100 x 100 cells, all 0.
TEST(GMapGrid, StartsAsHundredByHundredZeros)
{
    GMap map;
    EXPECT_EQ(map.Width(), 100);
    EXPECT_EQ(map.Height(), 100);
    EXPECT_EQ(Show(map), Picture(100, std::string(100, '0')));
}

// Each case is read first and then written with 9. Only the two cells inside the 3 x 2 grid
// change, which shows that writes outside are dropped and not wrapped into another row.
TEST(GMapGrid, ReadsOutsideAnswerMinusOneAndWritesOutsideAreIgnored)
{
    GMap map;
    Draw(map, {"123", "456"});
    struct Case {
        int x, y, expected;
    };
    // One case lies past each side: x of -1, x equal to the width 3, y of -1 and y equal to the
    // height 2.
    const Case cases[] = {{-1, 0, -1}, {3, 0, -1}, {0, -1, -1}, {0, 2, -1}, {0, 0, 1}, {2, 1, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(map.Get(c.x, c.y), c.expected) << c.x << "," << c.y;
        map.Set(c.x, c.y, 9);
    }
    EXPECT_EQ(Show(map), (Picture{"923", "459"}));
}

// Get answers the stored byte as 0..255. 256 + 105 keeps 105, and -1 comes back as 255.
TEST(GMapGrid, SetKeepsTheLowByte)
{
    GMap map;
    map.Set(1, 1, 256 + 105);
    map.Set(2, 1, -1);
    EXPECT_EQ(map.Get(1, 1), 105);
    EXPECT_EQ(map.Get(2, 1), 255);
}

// In these pictures, cells holding 1, 2 or 9 count as ground and 0 does not. In "the closer of one
// ring", (0, 0) and (2, 4) are both two steps from (2, 2), and the straight-line nearer one, (2,
// 4), wins. A start outside the grid still finds (2, 2), and a grid without ground gives nullopt.
TEST(GMapGrid, NearestWalkableCell)
{
    const struct {
        const char* name;
        Picture rows;
        GCell from;
        std::optional<GCell> found;
    } cases[] = {
        {"on ground", {"000", "010", "000"}, {1, 1}, GCell{1, 1}},
        {"next ring", {"00000", "00000", "00000", "00020", "00000"}, {2, 2}, GCell{3, 3}},
        {"the closer of one ring", {"10000", "00000", "00000", "00000", "00100"}, {2, 2}, GCell{2, 4}},
        {"from outside the grid", {"000", "000", "009"}, {50, -7}, GCell{2, 2}},
        {"no ground at all", {"000", "000"}, {1, 1}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GMap map;
        Draw(map, c.rows);
        EXPECT_EQ(map.NearestWalkable(c.from), c.found);
    }
}

// On a 7 x 7 grid, value 4 is painted at (3, 3) without shift. Radius 0 or less paints nothing and
// radius 1 paints only the centre. Each larger radius reaches r - 1 cells along the row and the
// column, with the corners rounded off.
TEST(GMapPaint, BrushRadii)
{
    struct Case {
        int r;
        Picture expected;
    };
    const Case cases[] = {
        {0, {"0000000", "0000000", "0000000", "0000000", "0000000", "0000000", "0000000"}},
        {-5, {"0000000", "0000000", "0000000", "0000000", "0000000", "0000000", "0000000"}},
        {1, {"0000000", "0000000", "0000000", "0004000", "0000000", "0000000", "0000000"}},
        {2, {"0000000", "0000000", "0004000", "0044400", "0004000", "0000000", "0000000"}},
        {3, {"0000000", "0044400", "0444440", "0444440", "0444440", "0044400", "0000000"}},
        {4, {"0044400", "0444440", "4444444", "4444444", "4444444", "0444440", "0044400"}},
    };
    for (const Case& c : cases) {
        GMap map;
        map.Resize(7 * 8, 7 * 8);
        map.MarkRad(3, 3, c.r, 4, false);
        EXPECT_EQ(Show(map), c.expected) << "r = " << c.r;
    }
}

// The radius 3 brush centred on the corner keeps only the part of its disc that falls on the grid.
// Nothing wraps to the far side.
TEST(GMapPaint, BrushAtTheEdgeIsClipped)
{
    GMap map;
    map.Resize(4 * 8, 3 * 8);
    map.MarkRad(0, 0, 3, 2, false);
    EXPECT_EQ(Show(map), (Picture{"2220", "2220", "2200"}));
}

// Both ends of a span are included, so 4..4 paints one cell. Ends beyond the row are clamped to
// it, and a reversed span such as 3..2 paints nothing. A row outside the grid, such as 3 or -1
// here, leaves the map untouched.
TEST(GMapPaint, SpansAreClippedToTheirRow)
{
    struct Case {
        int y, x1, x2;
        Picture expected;
    };
    const Case cases[] = {
        {1, 3, 100, {"00000", "00077", "00000"}},  // past the right edge: never into the next row
        {1, -100, 1, {"00000", "77000", "00000"}},
        {1, -100, 100, {"00000", "77777", "00000"}},
        {1, 4, 4, {"00000", "00007", "00000"}},
        {1, 5, 9, {"00000", "00000", "00000"}},
        {1, -3, -1, {"00000", "00000", "00000"}},
        {1, 3, 2, {"00000", "00000", "00000"}},
        {3, 0, 4, {"00000", "00000", "00000"}},
        {-1, 0, 4, {"00000", "00000", "00000"}},
    };
    for (const Case& c : cases) {
        GMap map;
        map.Resize(5 * 8, 3 * 8);
        map.PaintSpan(c.y, c.x1, c.x2, 7, false);
        EXPECT_EQ(Show(map), c.expected) << c.y << ": " << c.x1 << ".." << c.x2;
    }
}

// With shift, value 5 overwrote 3, 99 and 1 but left 0 and 150. Value 105 overwrote 0 and 150 but
// left 3 and 220, and value 132 also took 100 and 200 while leaving 201. Without shift, every cell
// in the span takes the value.
TEST(GMapPaint, ShiftKeepsToTheCellsClass)
{
    struct Case {
        std::vector<int> before;
        int value;
        bool shift;
        std::vector<int> after;
    };
    const Case cases[] = {
        {{3, 0, 150, 220}, 105, true, {3, 105, 105, 220}},
        {{3, 0, 100, 200, 201}, 132, true, {3, 132, 132, 132, 201}},
        {{3, 0, 150, 99, 1}, 5, true, {5, 0, 150, 5, 5}},
        {{3, 0, 150, 220}, 105, false, {105, 105, 105, 105}},
    };
    for (const Case& c : cases) {
        GMap map;
        map.Resize(static_cast<int>(c.before.size()) * 8, 8);
        for (std::size_t x = 0; x < c.before.size(); ++x)
            map.Set(static_cast<int>(x), 0, c.before[x]);
        map.PaintSpan(0, 0, static_cast<int>(c.before.size()) - 1, c.value, c.shift);
        EXPECT_EQ(Row(map, 0), c.after) << "value " << c.value << (c.shift ? " with" : " without") << " shift";
    }
}

// The fill changes only the 4-connected cells that hold the seed's value. In the U case, seed (0,
// 0) reaches the left column, the bottom row, the right column and the two 0s between the 1s of
// the last row. A seed outside the grid, or one that already holds the value, changes nothing.
TEST(GMapFill, FillsExactlyTheSeedsRegion)
{
    struct Case {
        int x, y, value;
        Picture before, after;
    };
    const Case cases[] = {
        // A region of 0 bordered by 1; the 0 outside the border stays.
        {2, 2, 5, {"1111100", "1000100", "1000111", "1111000"}, {"1111100", "1555100", "1555111", "1111000"}},
        // A U-shaped region seeded in one arm: the fill runs round the bottom
        // and up the other arm, leaking round both ends of the runs.
        {0, 0, 5, {"0110", "0110", "0000", "1001"}, {"5115", "5115", "5555", "1551"}},
        {3, 2, 5, {"0001000", "0101010", "0100010", "0111110"}, {"5551555", "5151515", "5155515", "5111115"}},
        // Diagonal neighbours are not connected.
        {0, 0, 5, {"0100", "1000", "0000"}, {"5100", "1000", "0000"}},
        // The seed already holds the value.
        {0, 0, 1, {"111", "101", "111"}, {"111", "101", "111"}},
        // Seeds outside the grid.
        {-1, 0, 5, {"000", "000"}, {"000", "000"}},
        {0, 2, 5, {"000", "000"}, {"000", "000"}},
        {3, 0, 5, {"000", "000"}, {"000", "000"}},
    };
    // Every case gets a fresh map, so no fill carries over into the next case.
    for (const Case& c : cases) {
        GMap map;
        Draw(map, c.before);
        map.Fill(c.x, c.y, c.value);
        EXPECT_EQ(Show(map), c.after) << "seed " << c.x << "," << c.y;
    }
}

// A comb: one open row with 10,000 teeth below it. Filling it keeps every
// tooth waiting on the stack at once, more than a fixed stack of 10,000
// segments holds.
TEST(GMapFill, FillsARegionTooRaggedForAFixedStack)
{
    // Walls of 1 stand in rows 1 and 2 at every odd column from 1 to 20001. This leaves 10001 open
    // teeth at the even columns 0 to 20000.
    constexpr int kWidth = 20002, kHeight = 3;
    GMap map;
    map.Resize(kWidth * 8, kHeight * 8);
    for (int y = 1; y < kHeight; ++y)
        for (int x = 1; x < kWidth; x += 2)
            map.Set(x, y, 1);
    // The fill must reach every tooth from the top row. Afterwards no 0 may be left anywhere.
    map.Fill(0, 0, 5);
    int left = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            left += map.Get(x, y) == 0;
    EXPECT_EQ(left, 0);
    // Column 20001 is odd and so a wall that keeps its 1. Column 20000 is the last tooth and must
    // hold 5.
    EXPECT_EQ(map.Get(kWidth - 1, kHeight - 1), 1);
    EXPECT_EQ(map.Get(kWidth - 2, kHeight - 1), 5);
}

// The table fits a cell above 100 that blocks heights up to (value - 100) * 10. For example, 101
// blocks up to 10, 132 up to 320, and 255 up to 1550. Values from 0 to 100 never block, even at
// height 0.
TEST(GMapRay, ObstacleHeights)
{
    struct Case {
        int obstacle, h;
        bool blocked;
    };
    const Case cases[] = {
        {100, 0, false}, {101, 0, true},  {101, 10, true},  {101, 11, false}, {132, 320, true}, {132, 321, false},
        {133, 321, true}, {255, 1550, true}, {255, 1551, false}, {0, 0, false},  {5, 0, false},    {99, 0, false},
    };
    for (const Case& c : cases) {
        GMap map;
        map.Resize(10 * 8, 3 * 8);
        map.Set(4, 1, c.obstacle);
        // The ray runs from pixel (8, 12) in cell (1, 1) to pixel (67, 8) in cell (8, 1). On its
        // way it crosses the obstacle at cell (4, 1).
        EXPECT_EQ(map.RayTest(1 * 8, 1 * 8 + 4, 8 * 8 + 3, 1 * 8, c.h), c.blocked) << c.obstacle << " h " << c.h;
    }
}

// The cases show which cells the test looks at. The start cell is never tested. The end cell and
// the next cell beyond it are tested, unless that next cell lies outside. Ends outside the grid
// are first clamped into it, so 1000 becomes column 9 before the ray runs across to column 8 and
// tests column 7.
TEST(GMapRay, WhichCellsAreTested)
{
    struct Case {
        const char* name;
        int px1, py1, px2, py2;
        bool blocked;
    };
    // Obstacles at (2, 2) and (7, 2) of a 10 x 5 map.
    const Case cases[] = {
        {"from the obstacle itself", 2 * 8, 2 * 8, 0, 2 * 8, false},
        {"to the obstacle", 0, 2 * 8, 2 * 8, 2 * 8, true},
        {"past the obstacle", 0, 2 * 8, 5 * 8, 2 * 8, true},
        {"short of the obstacle: the cell past the end is tested", 0, 2 * 8, 1 * 8, 2 * 8, true},
        {"two short of the obstacle", 5 * 8, 2 * 8, 4 * 8 + 7, 2 * 8, false},
        {"both ends in one cell", 2 * 8 + 1, 2 * 8 + 1, 2 * 8 + 6, 2 * 8 + 6, false},
        {"slanting between them", 0, 0, 9 * 8, 4 * 8, false},
        {"slanting through one", 0, 0, 4 * 8, 4 * 8, true},
        {"to the far edge, whose next cell is outside", 8 * 8, 0, 9 * 8, 0, false},
        {"ends clamped into the grid", -500, 2 * 8, -100, 2 * 8, false},
        {"ends clamped into the grid, then across", 1000, 2 * 8, 8 * 8, 2 * 8, true},
    };
    for (const Case& c : cases) {
        GMap map;
        map.Resize(10 * 8, 5 * 8);
        map.Set(2, 2, 110);
        map.Set(7, 2, 110);
        // Height 0 here: obstacle 110 blocks any ray that tests its cell.
        EXPECT_EQ(map.RayTest(c.px1, c.py1, c.px2, c.py2, 0), c.blocked) << c.name;
    }
}

// Resize rounds pixel sizes down to whole cells, so 47 x 31 is still 5 x 3 and the grid is kept. A
// change in either direction gives a fresh grid of 0s. 0 x 0 leaves no grid at all.
TEST(GMapGrid, ResizeKeepsOnlyTheSameSize)
{
    struct Case {
        int pw, ph;
        int width, height;
        bool kept;
    };
    const Case cases[] = {
        {40, 24, 5, 3, true}, {47, 31, 5, 3, true}, {48, 24, 6, 3, false}, {40, 16, 5, 2, false}, {0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        GMap map;
        Draw(map, {"12345", "12345", "12345"});
        map.Resize(c.pw, c.ph);
        EXPECT_EQ(map.Width(), c.width);
        EXPECT_EQ(map.Height(), c.height);
        // HasGrid comes first because Get on an empty grid answers -1 anyway, so it cannot tell a
        // kept grid alone.
        const bool kept = map.HasGrid() && map.Get(4, 2) == 5;
        EXPECT_EQ(kept, c.kept) << c.pw << " x " << c.ph;
        // Any change of size gives a grid of all 0s, not the old values cut or padded.
        if (!c.kept) {
            const std::string row(static_cast<std::size_t>(c.width), '0');
            EXPECT_EQ(Show(map), Picture(static_cast<std::size_t>(c.height), row));
        }
    }
}

// A negative side and a size of INT_MAX x INT_MAX pixels are both refused. The old grid stays, and
// exactly one reported line names GMap_Resize.
TEST(GMapGrid, ImpossibleSizesAreRefusedAndReported)
{
    const int cases[][2] = {{-8, 40}, {40, -8}, {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()}};
    for (const auto& c : cases) {
        // Built inside the loop, so each case starts from a reset reporter and counts only its own
        // lines.
        Messages messages;
        GMap map;
        Draw(map, {"12", "34"});
        map.Resize(c[0], c[1]);
        EXPECT_EQ(Show(map), (Picture{"12", "34"}));
        ASSERT_EQ(messages.lines.size(), 1u);
        EXPECT_NE(messages.lines[0].find("GMap_Resize"), std::string::npos);
    }
}

// Clear sets every cell to 1, not 0. ZeroGrid goes back to 100 x 100 zeros, and the walker created
// before it can still be found by its handle.
TEST(GMapGrid, ResetAndClear)
{
    GMap map;
    Draw(map, {"12", "34"});
    GMapWO* walker = map.NewWalker(30);
    map.Clear();
    EXPECT_EQ(Show(map), (Picture{"11", "11"}));
    map.ZeroGrid();
    EXPECT_EQ(map.Width(), 100);
    EXPECT_EQ(map.Height(), 100);
    EXPECT_EQ(map.Get(99, 99), 0);
    EXPECT_EQ(map.FindWalker(walker->Handle()), walker);
}

// The width and then the height are written as 4 bytes each, low byte first, and the rows follow
// top to bottom with one byte per cell. Example: 3 0 0 0, 2 0 0 0, then 1 2 3 and 4 5 255.
TEST(GMapFile, LayoutIsLittleEndianSizeThenRows)
{
    GMap map;
    Draw(map, {"123", "456"});
    map.Set(2, 1, 255);
    const std::vector<std::uint8_t> expected = {3, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4, 5, 255};
    EXPECT_EQ(map.FileBytes(), expected);
}

// A 37 x 23 grid of values (x * 7 + y * 13) % 256 uses many byte values. Its bytes must come back
// identical both into a grid of the same size and into one of another size, which takes on the
// file's size.
TEST(GMapFile, SaveAndLoadGiveBackEveryByte)
{
    GMap source;
    source.Resize(37 * 8, 23 * 8);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            source.Set(x, y, (x * 7 + y * 13) % 256);
    const GVector<std::uint8_t> bytes = source.FileBytes();
    struct Case {
        const char* name;
        int pw, ph;
    };
    const Case targets[] = {{"same size, overwritten in place", 37 * 8, 23 * 8}, {"another size", 100 * 8, 100 * 8}};
    for (const Case& c : targets) {
        GMap target;
        target.Resize(c.pw, c.ph);
        target.Clear();
        std::string error;
        ASSERT_TRUE(target.TakeFile(bytes, error)) << error;
        EXPECT_EQ(target.Width(), 37) << c.name;
        EXPECT_EQ(target.Height(), 23) << c.name;
        EXPECT_EQ(target.FileBytes(), bytes) << c.name;
    }
}

// An 8-byte header of zeros is a valid 0 x 0 map. The result has no grid, reads answer -1, and a
// ray finds nothing to block it.
TEST(GMapFile, EmptyMapLoadsAsAnEmptyGrid)
{
    GMap map;
    std::string error;
    ASSERT_TRUE(map.TakeFile(std::vector<std::uint8_t>(8, 0), error)) << error;
    EXPECT_EQ(map.Width(), 0);
    EXPECT_EQ(map.Height(), 0);
    EXPECT_FALSE(map.HasGrid());
    EXPECT_EQ(map.Get(0, 0), -1);
    EXPECT_FALSE(map.RayTest(0, 0, 100, 100, 0));
}

// Each side goes through uint32_t before shifting, so a negative side is written as its two's
// complement bytes. The cell count is separate from width * height, so a test can build a file
// that is too short or too long.
std::vector<std::uint8_t> Header(std::int32_t width, std::int32_t height, std::size_t cells)
{
    std::vector<std::uint8_t> bytes;
    for (const std::int32_t value : {width, height})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
    bytes.resize(bytes.size() + cells, 3);
    return bytes;
}

// The refusal reasons checked are: fewer than 8 bytes, too few cells, a negative side and a size
// judged too large. Both negative sides are refused even though -4 * -3 matches the 12 cells.
// 46340 x 46340 is refused even though the product fits in an int.
TEST(GMapFile, DamagedFilesAreRefusedAndLeaveTheMapAsItWas)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "header"},
        {"inside the header", {2, 0, 0, 0, 2, 0, 0}, "header"},
        {"shorter than its size", Header(4, 3, 11), "11 of the 12"},
        {"only the header", Header(4, 3, 0), "0 of the 12"},
        {"negative width", Header(-4, 3, 12), "negative"},
        {"negative height", Header(4, -3, 12), "negative"},
        {"both negative, product positive", Header(-4, -3, 12), "negative"},
        {"width times height beyond int", Header(100000, 100000, 16), "beyond"},
        {"huge but within int", Header(46340, 46340, 16), "beyond"},
    };
    // The map is drawn first so that every refusal can be seen to leave "12", "34" in place.
    for (const Case& c : cases) {
        GMap map;
        Draw(map, {"12", "34"});
        std::string error;
        EXPECT_FALSE(map.TakeFile(c.bytes, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(Show(map), (Picture{"12", "34"})) << c.name;
    }
}

// A 2 x 1 header followed by 5 bytes gives a view of 2 cells. The 3 extra bytes are dropped, not
// counted as damage.
TEST(GMapFile, BytesAfterTheCellsAreIgnored)
{
    GMapFileView view;
    std::string error;
    const std::vector<std::uint8_t> bytes = Header(2, 1, 5);
    ASSERT_TRUE(ReadMapFile(bytes, view, error)) << error;
    EXPECT_EQ(view.cells.size(), 2u);
}

// 0 and 100 share the default grey. 1 to 9 run from (0, 0, 50) to (0, 0, 250). 101 and 132 have
// their own colours, and 10 to 99 and values from 133 up show white.
TEST(GMapColours, ValueToColour)
{
    struct Case {
        int value;
        GMapColour colour;
    };
    const Case cases[] = {
        {0, {150, 150, 150}}, {100, {150, 150, 150}}, {1, {0, 0, 50}},    {9, {0, 0, 250}},   {10, GMap::kWhite},
        {99, GMap::kWhite},   {101, {0, 37, 75}},     {132, {30, 3, 0}},  {133, GMap::kWhite}, {255, GMap::kWhite},
    };
    GMap map;
    for (const Case& c : cases)
        EXPECT_EQ(map.CellColour(c.value), c.colour) << c.value;
}

// The cases show no-entry index i covering value 100 + i, with index 0 also colouring 0. Ground
// index 10 and no-entry index 33 are ignored, so 10 and 133 stay white. Reset restores the default
// grey.
TEST(GMapColours, ScriptColoursReplaceTheDefaults)
{
    GMap map;
    map.SetNoEntryColour(0, {1, 2, 3});
    map.SetGroundColour(9, {4, 5, 6});
    map.SetGroundColour(10, {7, 8, 9});
    map.SetNoEntryColour(33, {7, 8, 9});
    EXPECT_EQ(map.CellColour(0), (GMapColour{1, 2, 3}));
    EXPECT_EQ(map.CellColour(100), (GMapColour{1, 2, 3}));
    EXPECT_EQ(map.CellColour(9), (GMapColour{4, 5, 6}));
    EXPECT_EQ(map.CellColour(10), GMap::kWhite);
    EXPECT_EQ(map.CellColour(133), GMap::kWhite);
    map.Reset();
    EXPECT_EQ(map.CellColour(0), (GMapColour{150, 150, 150}));
}

// The game's tables are asked for once; a table the game lacks keeps the
// defaults, and entry k of the no-entry table colours index k - 1.
TEST(GMapColours, GameTablesAreReadOnce)
{
    // The ground colour is taken before reading so it can be compared afterwards. The reader
    // counts its calls and answers only the no-entry table, with (k, 0, 0) for entry k. Value 0 is
    // index 0 and so gets entry 1, while 132 is index 32 and gets entry 33. The second ReadColours
    // must not call the reader at all.
    GMap map;
    const GMapColour ground = map.CellColour(1);
    int asked = 0;
    const auto read = [&](const char* table, int k) -> std::optional<GMapColour> {
        ++asked;
        if (std::string_view(table) != "MapColNoEntry")
            return std::nullopt;
        return GMapColour{static_cast<std::uint8_t>(k), 0, 0};
    };
    map.ReadColours(read);
    EXPECT_EQ(map.CellColour(0), (GMapColour{1, 0, 0}));
    EXPECT_EQ(map.CellColour(132), (GMapColour{33, 0, 0}));
    EXPECT_EQ(map.CellColour(1), ground);
    const int once = asked;
    map.ReadColours(read);
    EXPECT_EQ(asked, once);
}

// Handles are nonzero and distinct. A deleted handle, one past the last, -1, NaN and 1e300 all
// find nothing. Deleting another map's walker leaves both maps as they were, and the remaining
// walkers keep their order.
TEST(GMapWalkers, HandlesOfDeletedOrUnknownWalkersNameNothing)
{
    GMap map;
    GMapWO* first = map.NewWalker(30);
    GMapWO* second = map.NewWalker(40);
    GMapWO* third = map.NewWalker(50);
    EXPECT_NE(first->Handle(), 0);
    EXPECT_NE(first->Handle(), second->Handle());
    const double deleted = second->Handle();
    map.DeleteWalker(second);
    const double unknown[] = {0, deleted, third->Handle() + 1, -1, std::nan(""), 1e300};
    for (double handle : unknown)
        EXPECT_EQ(map.FindWalker(handle), nullptr) << handle;
    EXPECT_EQ(map.FindWalker(first->Handle()), first);
    EXPECT_EQ(map.FindWalker(third->Handle()), third);
    // Another map's walker is not this map's to delete.
    GMap other;
    GMapWO* stranger = other.NewWalker(30);
    map.DeleteWalker(stranger);
    EXPECT_EQ(other.FindWalker(stranger->Handle()), stranger);
    ASSERT_EQ(map.Walkers().size(), 2u);
    EXPECT_EQ(map.Walkers()[0], first);
    EXPECT_EQ(map.Walkers()[1], third);
    // A new walker never takes a deleted one's handle.
    EXPECT_NE(map.NewWalker(30)->Handle(), deleted);
}

namespace fs = std::filesystem;

// Runs in a folder of its own, as the game does in its data tree.
class GMapDisk : public testing::Test {
protected:
    // The folder is named after the process id so that runs at the same time do not collide. The
    // working directory is switched into it because the maps are addressed by paths under
    // Data/Levels.
    void SetUp() override
    {
        previous_ = fs::current_path();
        folder_ = fs::temp_directory_path() / ("kre_gmap_test_" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "Data" / "Levels");
        fs::current_path(folder_);
    }
    // The working directory is restored first so that the folder removed is not the current one.
    void TearDown() override
    {
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

    // Missing parent folders are created first, and the bytes are written as they are in binary
    // mode.
    static void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<std::uint8_t> Read(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    // Reads the whole of the reporter's log file as text, so a test can search it for a file name.
    static std::string Log()
    {
        std::ifstream file(GErrorReporter::kLogFile);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    // Files whose name ends in ".part" anywhere under the folder.
    int LeftOvers() const
    {
        int count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(folder_))
            count += entry.path().extension() == ".part";
        return count;
    }

private:
    fs::path previous_;
    fs::path folder_;
};

// Save is given a path all in lower case, yet the file lands in the existing Data/Levels/Cave
// folder. Load then finds Cave.map through "cave.map".
TEST_F(GMapDisk, SavedMapLoadsBackWhateverCaseThePathIsGivenIn)
{
    GMap source;
    Draw(source, {"1234", "5678", "9012"});
    fs::create_directories("Data/Levels/Cave");
    EXPECT_TRUE(source.Save("data/levels/cave/Cave.map"));
    EXPECT_EQ(Read("Data/Levels/Cave/Cave.map"), source.FileBytes());
    EXPECT_EQ(LeftOvers(), 0);
    GMap target;
    target.Load("data/levels/cave/cave.map");
    EXPECT_EQ(target.FileBytes(), source.FileBytes());
}

// The old 50 x 50 file is much longer than the new 2 x 2 one, and the read-back must match
// exactly, so no tail may remain. The time is set back a day so that any rewrite on the second
// save would show.
TEST_F(GMapDisk, SaveOverAnotherMapReplacesItWhole)
{
    Write("Data/Levels/Cave/Cave.map", Header(50, 50, 2500));
    GMap map;
    Draw(map, {"12", "34"});
    bool written = false;
    EXPECT_TRUE(map.Save("Data/Levels/Cave/Cave.map", &written));
    EXPECT_TRUE(written);
    EXPECT_EQ(Read("Data/Levels/Cave/Cave.map"), map.FileBytes());
    // Saved again unchanged, the file is left alone: its time stays.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time("Data/Levels/Cave/Cave.map", past);
    EXPECT_TRUE(map.Save("Data/Levels/Cave/Cave.map", &written));
    EXPECT_FALSE(written);
    EXPECT_EQ(fs::last_write_time("Data/Levels/Cave/Cave.map"), past);
}

// The target cannot be replaced (it is a folder): the save says so and
// leaves neither a half-written map nor its temporary file behind.
TEST_F(GMapDisk, FailedSaveIsReportedAndLeavesNothingBehind)
{
    // Messages is set up before the save so that its one report is caught. A save into a folder
    // that does not exist fails as well.
    Messages messages;
    fs::create_directories("Data/Levels/Cave/Cave.map");
    GMap map;
    EXPECT_FALSE(map.Save("Data/Levels/Cave/Cave.map"));
    EXPECT_TRUE(fs::is_directory("Data/Levels/Cave/Cave.map"));
    EXPECT_EQ(LeftOvers(), 0);
    ASSERT_EQ(messages.lines.size(), 1u);
    EXPECT_NE(messages.lines[0].find("GMap_Save"), std::string::npos);
    EXPECT_FALSE(map.Save("Data/Levels/Nowhere/Nowhere.map"));
}

// A missing map keeps the grid and reports nothing, unlike a damaged one.
TEST_F(GMapDisk, MissingMapLeavesTheMapAsItWasWithoutAWord)
{
    Messages messages;
    GMap map;
    Draw(map, {"12", "34"});
    map.Load("Data/Levels/Cave/Cave.map");
    EXPECT_EQ(Show(map), (Picture{"12", "34"}));
    EXPECT_TRUE(messages.lines.empty());
}

// The file holds 7 of its 12 cells. The single line names both the file and that count.
TEST_F(GMapDisk, DamagedMapIsReportedAndLeavesTheMapAsItWas)
{
    Write("Data/Levels/Cave/Cave.map", Header(4, 3, 7));
    Messages messages;
    GMap map;
    Draw(map, {"12", "34"});
    map.Load("Data/Levels/Cave/Cave.map");
    EXPECT_EQ(Show(map), (Picture{"12", "34"}));
    ASSERT_EQ(messages.lines.size(), 1u);
    EXPECT_NE(messages.lines[0].find("Cave.map"), std::string::npos);
    EXPECT_NE(messages.lines[0].find("7 of the 12"), std::string::npos);
}

// Every level's map shrinks by 8 in both directions, keeping its top-left
// corner; a damaged map is logged and kept, folders without a map or
// starting with "." are passed over.
TEST_F(GMapDisk, ConvertAllShrinksEveryLevelsMap)
{
    // Cave's 17 x 9 map numbers its cells y * 17 + x. Shrunk to 17 / 8 = 2 by 9 / 8 = 1, only the
    // top-left cells 0 and 1 remain. The file's name is in lower case, which shows that it is
    // still found inside the Cave folder.
    std::vector<std::uint8_t> wide = Header(17, 9, 0);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x)
            wide.push_back(static_cast<std::uint8_t>(y * 17 + x));
    Write("Data/Levels/Cave/cave.map", wide);
    // A 16 x 16 header with only 10 cells; it must be logged and left exactly as it was.
    const std::vector<std::uint8_t> damaged = Header(16, 16, 10);
    Write("Data/Levels/Broken/Broken.map", damaged);
    fs::create_directories("Data/Levels/Empty");
    Write("Data/Levels/.svn/.svn.map", wide);
    GMap::ConvertAll();
    std::vector<std::uint8_t> expected = Header(2, 1, 0);
    expected.push_back(0);
    expected.push_back(1);
    EXPECT_EQ(Read("Data/Levels/Cave/cave.map"), expected);
    EXPECT_EQ(Read("Data/Levels/Broken/Broken.map"), damaged);
    EXPECT_EQ(Read("Data/Levels/.svn/.svn.map"), wide);
    EXPECT_FALSE(fs::exists("Data/Levels/Empty/Empty.map"));
    EXPECT_EQ(LeftOvers(), 0);
    EXPECT_NE(Log().find("Broken.map"), std::string::npos);
}

}  // namespace
