// Walkers and their path search: paths round walls, to the nearest cell of
// a walled-off target, round other walkers, the collision check's rhythm
// and the turn test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GSys/Core/GError.h"
#include "GSys/World/GMap.h"

// Cells in failure messages (found by argument lookup, so beside GCell).
std::ostream& operator<<(std::ostream& out, const GCell& cell)
{
    return out << "(" << cell.x << "," << cell.y << ")";
}

namespace {

using Picture = std::vector<std::string>;

// A map from rows of digits: 0 blocked, 1..9 ground.
std::unique_ptr<GMap> MapOf(const Picture& rows)
{
    auto map = std::make_unique<GMap>();
    map->Resize(static_cast<int>(rows[0].size()) * GMap::kCellSize, static_cast<int>(rows.size()) * GMap::kCellSize);
    for (int y = 0; y < map->Height(); ++y)
        for (int x = 0; x < map->Width(); ++x)
            map->Set(x, y, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] - '0');
    return map;
}

std::unique_ptr<GMap> OpenField(int width, int height)
{
    auto map = std::make_unique<GMap>();
    map->Resize(width * GMap::kCellSize, height * GMap::kCellSize);
    map->Clear();
    return map;
}

std::vector<GCell> PathOf(const GMapWO& walker)
{
    std::vector<GCell> path;
    for (int i = 0; i < walker.PathLength(); ++i)
        path.push_back(walker.PathCell(i));
    return path;
}

// Every step goes to one of the eight neighbours and onto walkable ground.
void ExpectWalkable(const GMap& map, GCell start, const std::vector<GCell>& path)
{
    GCell at = start;
    for (const GCell& cell : path) {
        EXPECT_LE(std::abs(cell.x - at.x), 1) << cell.x << "," << cell.y;
        EXPECT_LE(std::abs(cell.y - at.y), 1) << cell.x << "," << cell.y;
        EXPECT_TRUE(GGridView::Walkable(map.Get(cell.x, cell.y))) << cell.x << "," << cell.y;
        at = cell;
    }
}

TEST(GAStarPath, OpenFieldGoesDiagonallyAtCostOnePerStep)
{
    auto map = OpenField(10, 10);
    GMapWO* walker = map->NewWalker(30);
    map->FindPath(*walker, {0, 0}, {5, 5});
    EXPECT_EQ(PathOf(*walker), (std::vector<GCell>{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
    EXPECT_EQ(walker->Position(), (GCell{1, 1}));
    EXPECT_EQ(walker->Target(), (GCell{5, 5}));
}

TEST(GAStarPath, GoesRoundAWall)
{
    auto map = MapOf({
        "1111111111",
        "1111011111",
        "1111011111",
        "1111011111",
        "1111011111",
        "1111111111",
    });
    GMapWO* walker = map->NewWalker(30);
    map->FindPath(*walker, {1, 2}, {8, 2});
    const std::vector<GCell> path = PathOf(*walker);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), (GCell{8, 2}));
    ExpectWalkable(*map, {1, 2}, path);
    // Over the top is 7 steps, round the bottom 8.
    EXPECT_EQ(path.size(), 7u);
}

TEST(GAStarPath, WalledOffTargetGivesThePathToTheNearestReachableCell)
{
    auto map = MapOf({
        "1111111111",
        "1111110001",
        "1111110101",
        "1111110001",
        "1111111111",
    });
    GMapWO* walker = map->NewWalker(30);
    map->FindPath(*walker, {0, 2}, {7, 2});
    const std::vector<GCell> path = PathOf(*walker);
    ASSERT_FALSE(path.empty());
    ExpectWalkable(*map, {0, 2}, path);
    EXPECT_EQ(path.back(), (GCell{5, 2}));
    EXPECT_EQ(walker->Target(), (GCell{5, 2}));
}

TEST(GAStarPath, StartAtTheTargetGivesAnEmptyPath)
{
    auto map = OpenField(5, 5);
    GMapWO* walker = map->NewWalker(30);
    map->FindPath(*walker, {2, 2}, {2, 2});
    EXPECT_EQ(walker->PathLength(), 0);
    EXPECT_EQ(walker->Position(), (GCell{2, 2}));
    EXPECT_EQ(walker->Target(), (GCell{2, 2}));
}

// A blocked start moves to the first walkable neighbour in the order right,
// left, down, up, then the diagonals. The target is that neighbour, so the
// path is empty and the walker stays where the start moved to.
TEST(GAStarPath, BlockedStartMovesToTheFirstWalkableNeighbour)
{
    struct Case {
        Picture rows;
        GCell moved;
    };
    const Case cases[] = {
        {{"111", "101", "111"}, {2, 1}},
        {{"111", "100", "111"}, {0, 1}},
        {{"000", "000", "010"}, {1, 2}},
        {{"010", "000", "000"}, {1, 0}},
        {{"000", "000", "001"}, {2, 2}},
        {{"001", "000", "000"}, {2, 0}},
        {{"000", "000", "100"}, {0, 2}},
        {{"100", "000", "000"}, {0, 0}},
    };
    for (const Case& c : cases) {
        auto map = MapOf(c.rows);
        GMapWO* walker = map->NewWalker(30);
        map->FindPath(*walker, {1, 1}, c.moved);
        EXPECT_EQ(walker->PathLength(), 0) << c.rows[0] << "/" << c.rows[1] << "/" << c.rows[2];
        EXPECT_EQ(walker->Position(), c.moved);
    }
}

TEST(GAStarPath, EndsOutsideTheGridGiveNoPath)
{
    struct Case {
        GCell start, target;
        GCell position;
    };
    const Case cases[] = {
        {{2, 2}, {5, 2}, {2, 2}},
        {{2, 2}, {-1, 2}, {2, 2}},
        {{-3, 2}, {2, 2}, {-3, 2}},
        // Just outside, beside walkable ground: the start moves in.
        {{-1, 2}, {-1, 0}, {0, 2}},
    };
    for (const Case& c : cases) {
        auto map = OpenField(5, 5);
        GMapWO* walker = map->NewWalker(30);
        map->FindPath(*walker, c.start, c.target);
        EXPECT_EQ(walker->PathLength(), 0) << c.start << " to " << c.target;
        EXPECT_EQ(walker->Position(), c.position) << c.start << " to " << c.target;
        EXPECT_EQ(walker->Target(), c.target);
    }
}

// Another walker of radius 40 at (15, 5) holds the square of columns 10..19
// and rows 0..9 while the search runs. Round it through row 10 costs no
// more steps than straight through, so at the usual cost of 30 the path
// keeps out; at cost 1 the held cells are plain ground and the path runs
// straight along row 5.
TEST(GAStarPath, RoutesRoundAnotherWalkerUnlessItCostsNothing)
{
    auto map = OpenField(30, 11);
    GMapWO* walker = map->NewWalker(30);
    GMapWO* other = map->NewWalker(40);
    other->SetPosition({15, 5});
    const GVector<std::uint8_t> before = map->FileBytes();
    struct Case {
        int cost;
        bool straight;
    };
    for (const Case c : {Case{30, false}, Case{1, true}}) {
        map->SetHeldCost(c.cost);
        map->FindPath(*walker, {2, 5}, {28, 5});
        const std::vector<GCell> path = PathOf(*walker);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.back(), (GCell{28, 5}));
        ExpectWalkable(*map, {2, 5}, path);
        bool throughHeld = false, straight = true;
        for (const GCell& cell : path) {
            throughHeld = throughHeld || (cell.x >= 10 && cell.x < 20 && cell.y < 10);
            straight = straight && cell.y == 5;
        }
        EXPECT_EQ(throughHeld, c.straight) << "cost " << c.cost;
        EXPECT_EQ(straight, c.straight) << "cost " << c.cost;
        // The held cells are given back after the search.
        EXPECT_EQ(map->FileBytes(), before);
    }
}

TEST(GAStarPath, AWalkerNeverPlacedHoldsNoCells)
{
    auto map = OpenField(12, 3);
    GMapWO* walker = map->NewWalker(30);
    map->NewWalker(80);  // never placed: would hold the top-left corner if it stood at (-1, -1)
    map->FindPath(*walker, {0, 0}, {11, 0});
    const std::vector<GCell> path = PathOf(*walker);
    ASSERT_EQ(path.size(), 11u);
    for (const GCell& cell : path)
        EXPECT_EQ(cell.y, 0) << cell;
}

TEST(GAStarPath, PathPointsAreCellCentresInPixels)
{
    auto map = OpenField(10, 10);
    GMapWO* walker = map->NewWalker(30);
    map->FindPath(*walker, {0, 0}, {3, 0});
    ASSERT_EQ(walker->PathLength(), 3);
    struct Case {
        int i;
        std::optional<GCell> point;
    };
    const Case cases[] = {{0, GCell{12, 4}}, {2, GCell{28, 4}}, {3, std::nullopt}, {-1, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(walker->PathPoint(c.i), c.point) << c.i;
}

// Captures the error reporter's lines, without the brake.
class Messages {
public:
    Messages()
    {
        GErrorReporter::Instance().Reset();
        GErrorReporter::Instance().SetClock([this] { return clock_ += 1000; });
        GErrorReporter::Instance().SetEcho([this](const std::string& line) { lines.push_back(line); });
    }
    ~Messages()
    {
        GErrorReporter::Instance().SetEcho(nullptr);
        GErrorReporter::Instance().SetClock(nullptr);
    }
    std::vector<std::string> lines;

private:
    std::uint32_t clock_ = 0;
};

// A long diagonal across a large open map creates about five nodes per step
// and runs out of the node pool before its 751 steps; the shortage is
// reported once for the request, and the walker still gets a path towards
// the target.
TEST(GAStarPath, NodePoolShortageIsReportedOncePerRequest)
{
    Messages messages;
    auto map = OpenField(1000, 1000);
    GMapWO* walker = map->NewWalker(30);
    map->FindPath(*walker, {0, 0}, {999, 999});
    EXPECT_EQ(messages.lines, std::vector<std::string>{GAStar::kNodesMessage});
    ASSERT_GT(walker->PathLength(), 0);
    ExpectWalkable(*map, {0, 0}, PathOf(*walker));
    EXPECT_EQ(walker->PathCell(0), (GCell{1, 1}));
}

TEST(GAStarSearch, ExaminesAtMost751Nodes)
{
    // A corridor: one node taken per step, so the limit falls at step 751.
    auto map = OpenField(800, 1);
    GAStar search;
    search.SetGrid(map->View());
    EXPECT_TRUE(search.Search({0, 0}, {750, 0}, 30));
    EXPECT_FALSE(search.Search({0, 0}, {751, 0}, 30));
    EXPECT_EQ(search.LastShortage(), GAStar::Shortage::kNone);
    EXPECT_EQ(search.Closest(), (GCell{751, 0}));
}

// Here the search finds a cheaper way to cells it has already closed and
// passes the gain on to the cells reached through them. Each must be priced
// at its own cost of entry: the held cell (H) priced as plain ground would
// make the way through it (1 + 1 + 30 + 1) look cheaper than the free way
// round through the top row (6 steps).
TEST(GAStarSearch, PassesImprovementsOnAtTheRealCostOfHeldCells)
{
    std::vector<std::uint8_t> cells;
    for (const char* row : {"110110", "101001", "010H10"})
        for (const char* c = row; *c; ++c)
            cells.push_back(*c == 'H' ? 255 : static_cast<std::uint8_t>(*c - '0'));
    GAStar search;
    search.SetGrid({cells.data(), 6, 3});
    ASSERT_TRUE(search.Search({0, 0}, {4, 2}, 30));
    std::vector<GCell> path(10);
    path.resize(static_cast<std::size_t>(search.ReadPath(path)));
    EXPECT_EQ(path, (std::vector<GCell>{{4, 2}, {5, 1}, {4, 0}, {3, 0}, {2, 1}, {1, 0}}));
}

// The walker reports its position every frame; the check for other walkers
// runs on the first call, then on every 11th, and after a new search on
// every 31st.
TEST(GAStarWalker, CollisionCheckRunsOnlyEveryEleventhCall)
{
    auto map = OpenField(20, 20);
    GMapWO* walker = map->NewWalker(30);
    GMapWO* other = map->NewWalker(40);  // meets walkers closer than 40 / 8 - 1 = 4 cells
    other->SetPosition({18, 18});
    map->FindPath(*walker, {2, 2}, {10, 2});
    EXPECT_FALSE(map->UpdateWalker(*walker, 2 * 8, 2 * 8));
    other->SetPosition({3, 2});
    for (int call = 1; call <= 10; ++call)
        EXPECT_FALSE(map->UpdateWalker(*walker, 2 * 8, 2 * 8)) << call;
    EXPECT_TRUE(map->UpdateWalker(*walker, 2 * 8, 2 * 8));
    EXPECT_EQ(walker->Target(), (GCell{10, 2}));
    EXPECT_GT(walker->PathLength(), 0);
    for (int call = 1; call <= 30; ++call)
        EXPECT_FALSE(map->UpdateWalker(*walker, 2 * 8, 2 * 8)) << call;
    EXPECT_TRUE(map->UpdateWalker(*walker, 2 * 8, 2 * 8));
}

TEST(GAStarWalker, UpdateTakesOnlyWalkableCellsOnceThePositionIsSet)
{
    auto map = MapOf({"1110", "1111"});
    GMapWO* walker = map->NewWalker(30);
    struct Case {
        int px, py;
        GCell position;
    };
    const Case cases[] = {
        {3 * 8, 0, {3, 0}},        // unset: taken even though blocked
        {1 * 8, 1 * 8, {1, 1}},    // walkable
        {3 * 8, 0, {1, 1}},        // blocked: stays
        {-100, 500, {0, 1}},       // clamped into the grid
    };
    for (const Case& c : cases) {
        map->UpdateWalker(*walker, c.px, c.py);
        EXPECT_EQ(walker->Position(), c.position) << c.px << "," << c.py;
    }
}

TEST(GAStarWalker, TurnTest)
{
    struct Case {
        const char* name;
        GCell start, target;
        double facing;
        std::optional<bool> turn;
    };
    const Case cases[] = {
        {"down, facing down", {5, 1}, {5, 8}, 3.14, false},
        {"down, facing up", {5, 1}, {5, 8}, 0, true},
        {"up, facing up", {5, 8}, {5, 1}, 0, false},
        {"up, facing nearly up", {5, 8}, {5, 1}, 0.3, false},
        {"up, facing down", {5, 8}, {5, 1}, 3.14, true},
        {"up, facing a full turn round", {5, 8}, {5, 1}, 2 * 3.14159265, false},
        {"left, facing left", {8, 5}, {1, 5}, 1.57, false},
        {"right, facing right (negative)", {1, 5}, {8, 5}, -1.57, false},
        {"right, facing left", {1, 5}, {8, 5}, 1.57, true},
    };
    for (const Case& c : cases) {
        auto map = OpenField(10, 10);
        GMapWO* walker = map->NewWalker(30);
        map->FindPath(*walker, c.start, c.target);
        EXPECT_EQ(walker->NeedTurn(0, c.facing, 1), c.turn) << c.name;
    }
}

TEST(GAStarWalker, TurnTestOffThePathAnswersNothing)
{
    auto map = OpenField(10, 10);
    GMapWO* walker = map->NewWalker(30);
    EXPECT_EQ(walker->NeedTurn(0, 0, 1), std::nullopt);
    map->FindPath(*walker, {5, 1}, {5, 4});
    EXPECT_EQ(walker->NeedTurn(3, 0, 1), std::nullopt);
    EXPECT_EQ(walker->NeedTurn(-1, 0, 1), std::nullopt);
    EXPECT_EQ(walker->NeedTurn(2, 3.14, 1), false);
}

// An L-shaped path: three steps down, one diagonal, then right. A stride reaches that far
// along the path for each of its three samples; 7 and more are taken whole.
TEST(GAStarWalker, TurnTestStrides)
{
    auto map = MapOf({
        "1000000000000000",
        "1000000000000000",
        "1000000000000000",
        "1000000000000000",
        "1111111111111111",
    });
    GMapWO* walker = map->NewWalker(30);
    map->FindPath(*walker, {0, 0}, {15, 4});
    ASSERT_EQ(walker->PathLength(), 18);
    struct Case {
        double stride;
        bool turnFacingDown;
    };
    // Stride 1 samples the way down; 8 samples far along the way right.
    const Case cases[] = {{1, false}, {8, true}, {100, true}};
    for (const Case& c : cases)
        EXPECT_EQ(walker->NeedTurn(0, 3.14, c.stride), c.turnFacingDown) << "stride " << c.stride;
}

}  // namespace
