// The walker grid answers the meeting check as a pass over every walker
// does, while walkers move on and off the map, change their radius (to
// none, small, and wider than a tile list holds), are deleted, and the map
// changes its size under them.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "GSys/World/GWalkerGrid.h"

namespace {

// The check as one pass over all walkers.
bool MeetsByPass(const std::vector<std::unique_ptr<GMapWO>>& walkers, const GMapWO& walker, GCell at)
{
    for (const auto& other : walkers) {
        const int reach = other->Radius() / GMapWO::kCellSize - 1;
        if (reach <= 0 || other.get() == &walker || !other->Placed())
            continue;
        const double dx = other->Position().x - at.x, dy = other->Position().y - at.y;
        if (static_cast<double>(reach) * reach > dx * dx + dy * dy)
            return true;
    }
    return false;
}

std::vector<GMapWO*> Pointers(const std::vector<std::unique_ptr<GMapWO>>& walkers)
{
    std::vector<GMapWO*> all;
    for (const auto& walker : walkers)
        all.push_back(walker.get());
    return all;
}

TEST(GWalkerGrid, AnswersAsAPassOverEveryWalker)
{
    std::mt19937 random(20261214);
    const auto upTo = [&random](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    int width = 60, height = 45;
    GWalkerGrid grid;
    grid.Resize(width, height, {});
    std::vector<std::unique_ptr<GMapWO>> walkers;
    // Radii in pixels: none, one cell (reach 0), a few cells, now and then
    // wider than a tile list holds.
    const int radii[] = {0, 8, 16, 30, 40, 64, -24};
    const auto anyRadius = [&]() {
        return upTo(40) ? radii[upTo(std::size(radii))] : 8 * (GWalkerGrid::kWideReach + 4);
    };
    // Cells: mostly on the map, some off it past its edges, some unplaced.
    const auto anyCell = [&]() -> GCell {
        switch (upTo(10)) {
        case 0: return {-1 - upTo(3), upTo(height)};
        case 1: return {width + upTo(20), upTo(height + 20)};
        default: return {upTo(width), upTo(height)};
        }
    };
    int met = 0, checks = 0;
    for (int step = 0; step < 20000; ++step) {
        const int action = upTo(100);
        if (walkers.empty() || action < 5) {
            walkers.push_back(std::make_unique<GMapWO>(step + 1));
            walkers.back()->SetRadius(anyRadius());
            walkers.back()->Watch(grid);
        } else if (action < 10) {
            walkers.erase(walkers.begin() + upTo(static_cast<int>(walkers.size())));
        } else if (action < 12) {
            walkers[static_cast<std::size_t>(upTo(static_cast<int>(walkers.size())))]->SetRadius(anyRadius());
        } else if (action < 13) {
            width = 1 + upTo(90);
            height = 1 + upTo(70);
            grid.Resize(width, height, Pointers(walkers));
        } else if (action < 60) {
            // A step or a jump.
            GMapWO& walker = *walkers[static_cast<std::size_t>(upTo(static_cast<int>(walkers.size())))];
            const GCell at = walker.Position();
            walker.SetPosition(upTo(4) ? GCell{at.x + upTo(3) - 1, at.y + upTo(3) - 1} : anyCell());
        } else {
            const GMapWO& walker = *walkers[static_cast<std::size_t>(upTo(static_cast<int>(walkers.size())))];
            const GCell at = upTo(2) ? walker.Position() : anyCell();
            const bool expected = MeetsByPass(walkers, walker, at);
            ASSERT_EQ(grid.Meets(walker, at, Pointers(walkers)), expected)
                << "step " << step << " at " << at.x << "," << at.y << " on " << width << " x " << height;
            met += expected;
            ++checks;
        }
    }
    // Both answers were asked for often enough to mean something.
    EXPECT_GT(met, checks / 10);
    EXPECT_LT(met, checks - checks / 10);
}

}  // namespace
