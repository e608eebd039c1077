// Areas: corners and the origin, the point test on the polygon's edges,
// picking corners under the mouse, copying, and burning an area into the
// walk map.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GSys/World/GArea.h"
#include "GSys/World/GMap.h"

namespace {

struct Corner {
    int x, y;
};

GArea Polygon(const std::vector<Corner>& corners, Corner origin = {0, 0})
{
    GArea area(1);
    for (const Corner& corner : corners)
        area.AddPoint(corner.x, corner.y);
    area.Point(GArea::kOrigin)->x = origin.x;
    area.Point(GArea::kOrigin)->y = origin.y;
    return area;
}

TEST(GAreaPoints, NewAreaHasOnlyItsOriginAtZero)
{
    GArea area(1);
    EXPECT_EQ(area.Count(), 0);
    ASSERT_NE(area.Point(GArea::kOrigin), nullptr);
    EXPECT_EQ(area.Point(GArea::kOrigin)->x, 0);
    EXPECT_EQ(area.Point(GArea::kOrigin)->y, 0);
    EXPECT_EQ(area.Point(0), nullptr);
    EXPECT_EQ(area.Point(-1), nullptr);
}

TEST(GAreaPoints, AddAnswersTheIndexAndDeleteClosesTheGap)
{
    GArea area(1);
    EXPECT_EQ(area.AddPoint(1, 1), 0);
    EXPECT_EQ(area.AddPoint(2, 2, 0.5f), 1);
    EXPECT_EQ(area.AddPoint(3, 3), 2);
    EXPECT_EQ(area.AddPoint(4, 4), 3);
    EXPECT_FLOAT_EQ(area.Point(1)->angle, 0.5f);
    for (int index : {GArea::kOrigin, -1, 4, 100})
        area.DeletePoint(index);
    EXPECT_EQ(area.Count(), 4);
    area.DeletePoint(1);
    ASSERT_EQ(area.Count(), 3);
    EXPECT_EQ(area.Point(1)->x, 3);
    EXPECT_EQ(area.Point(2)->x, 4);
}

TEST(GAreaInside, SquareEdgesAndCorners)
{
    const GArea square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    struct Case {
        int x, y;
        bool inside;
    };
    const Case cases[] = {
        {5, 5, true},   {0, 5, true},   {5, 0, true},    {0, 0, true},   {9, 9, true},
        {10, 5, false}, {5, 10, false}, {10, 10, false}, {-1, 5, false}, {5, -1, false},
        {11, 5, false}, {5, 11, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(square.IsInside(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(GAreaInside, ShapesAndLargeCoordinates)
{
    struct Case {
        const char* name;
        std::vector<Corner> corners;
        int x, y;
        bool inside;
    };
    const Case cases[] = {
        {"no corners", {}, 0, 0, false},
        {"triangle, inside", {{0, 0}, {20, 0}, {0, 20}}, 5, 5, true},
        {"triangle, beyond the slant", {{0, 0}, {20, 0}, {0, 20}}, 15, 15, false},
        {"concave notch", {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}, 15, 20, false},
        {"concave arm", {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}, 25, 20, true},
        // Edge arithmetic that would overflow 32 bits.
        {"huge square", {{-1000000000, -1000000000}, {1000000000, -1000000000}, {1000000000, 1000000000},
                         {-1000000000, 1000000000}}, 0, 0, true},
        {"huge triangle, outside", {{-2000000000, 0}, {2000000000, -2000000000}, {2000000000, 2000000000}},
         -2000000000, 1000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Polygon(c.corners).IsInside(c.x, c.y), c.inside) << c.name;
}

TEST(GAreaPick, CornersBeforeTheOriginAndEarlierBeforeLater)
{
    const GArea area = Polygon({{10, 10}, {12, 12}, {40, 40}}, {11, 11});
    struct Case {
        int x, y, index;
    };
    const Case cases[] = {
        {11, 11, 0},  // both corners and the origin within reach: the first corner
        {14, 14, 1},  // only the second corner
        {13, 13, 0},  // exactly 3 away from the first: still within reach
        {7, 7, 0},
        {8, 14, GArea::kOrigin},  // 4 below the first corner, 3 from the origin
        {43, 37, 2},
        {44, 40, -1},  // 4 away
        {6, 6, -1},
        {120, 120, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(area.FindPoint(c.x, c.y), c.index) << c.x << "," << c.y;
    const GArea originOnly = Polygon({{100, 100}}, {50, 50});
    EXPECT_EQ(originOnly.FindPoint(52, 47), GArea::kOrigin);
    EXPECT_EQ(originOnly.FindPoint(54, 50), GArea::kNone);
}

TEST(GAreaCopy, CopyIsMovedInBothDirections)
{
    GArea source = Polygon({{0, 0}, {10, 0}, {10, 10}}, {5, 6});
    source.Point(1)->angle = 1.5f;
    source.Point(GArea::kOrigin)->angle = 0.25f;
    GArea copy = Polygon({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    copy.CopyFrom(source, 7);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Point(GArea::kOrigin)->x, 12);
    EXPECT_EQ(copy.Point(GArea::kOrigin)->y, 13);
    EXPECT_FLOAT_EQ(copy.Point(GArea::kOrigin)->angle, 0.25f);
    EXPECT_EQ(copy.Point(1)->x, 17);
    EXPECT_EQ(copy.Point(1)->y, 7);
    EXPECT_FLOAT_EQ(copy.Point(1)->angle, 1.5f);
    // Onto itself.
    source.CopyFrom(source, -5);
    EXPECT_EQ(source.Point(2)->x, 5);
    EXPECT_EQ(source.Point(GArea::kOrigin)->y, 1);
}

// A cell is set exactly when its pixel origin passes the point test and it
// lies before the corners' largest column and row; cells outside the grid are
// never touched.
TEST(GAreaFill, SetsTheCellsWhoseOriginIsInside)
{
    struct Case {
        const char* name;
        std::vector<Corner> corners;
        int cellsSet;
        int endColumn;  // first column and row left alone
        int endRow;
    };
    const Case cases[] = {
        {"square on cell lines", {{8, 8}, {32, 8}, {32, 32}, {8, 32}}, 9, 4, 4},
        // The corners reach into column and row 2, whose origins (16, y) and
        // (x, 16) are inside; the largest column and row are still left out.
        {"square off cell lines", {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, 4, 2, 2},
        {"corner x not on a cell line", {{3, 8}, {45, 8}, {45, 24}, {3, 24}}, 8, 5, 3},
        {"triangle", {{0, 0}, {80, 0}, {0, 80}}, 55, 10, 10},
        {"concave", {{0, 0}, {80, 0}, {80, 80}, {56, 80}, {56, 24}, {24, 24}, {24, 80}, {0, 80}}, 72, 10, 10},
        {"beyond every edge of the grid", {{-100, -100}, {1000, -100}, {1000, 1000}, {-100, 1000}}, 12 * 10, 12, 10},
        {"left of the grid", {{-100, 0}, {-9, 0}, {-9, 50}, {-100, 50}}, 0, 0, 0},
        {"no corners", {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        GMap map;
        map.Resize(12 * 8, 10 * 8);
        map.Clear();
        const GArea area = Polygon(c.corners);
        area.FillWalkMap(map, 7);
        int set = 0;
        for (int y = 0; y < map.Height(); ++y) {
            for (int x = 0; x < map.Width(); ++x) {
                const bool inside = area.IsInside(x * 8, y * 8) && x < c.endColumn && y < c.endRow;
                EXPECT_EQ(map.Get(x, y), inside ? 7 : 1) << c.name << ": cell " << x << "," << y;
                set += map.Get(x, y) == 7;
            }
        }
        EXPECT_EQ(set, c.cellsSet) << c.name;
    }
}

TEST(GAreas, HandlesOfDeletedOrUnknownAreasNameNothing)
{
    GAreas areas;
    GArea* first = areas.New();
    GArea* second = areas.New();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->Handle(), 0);
    EXPECT_NE(first->Handle(), second->Handle());
    EXPECT_EQ(areas.Find(second->Handle()), second);
    const double deleted = first->Handle();
    areas.Delete(first);
    // A walker's handle is never an area's.
    GMap map;
    const double walker = map.NewWalker(30)->Handle();
    for (double handle : {0.0, deleted, walker, -1.0, std::nan(""), 1e300})
        EXPECT_EQ(areas.Find(handle), nullptr) << handle;
    EXPECT_EQ(map.FindWalker(second->Handle()), nullptr);
}

}  // namespace
