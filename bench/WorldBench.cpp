// The walk map's searches and scans on a 100 x 100 map of random obstacles:
// one A* search that runs into its limit of 751 examined nodes, beside a
// plain breadth-first search of the same grid and beside copying one
// 800 x 600 16-bit frame (the time a frame takes anyway); the line-of-sight
// test across the map beside reading the same line of cells; and burning a
// large polygon into the map beside testing every cell on its own; and one
// frame in which 100 walkers each search a path across a 200 x 150 map (a
// level twice the screen's size), beside copying one frame.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "GSys/World/GArea.h"
#include "GSys/World/GMap.h"
#include "Ratio.h"

namespace {

constexpr int kSide = 100;
constexpr GCell kStart{2, 2};
// Walled in on all eight sides, so no search reaches it: A* stops at its
// node limit and breadth-first search visits the whole reachable region.
constexpr GCell kTarget{90, 90};

// About one cell in four blocked; the same map every run.
struct RandomMap {
    GMap map;
    RandomMap()
    {
        map.Resize(kSide * GMap::kCellSize, kSide * GMap::kCellSize);
        std::mt19937 random(7);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                map.Set(x, y, random() % 4 == 0 ? 0 : 1 + static_cast<int>(random() % 9));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                map.Set(kTarget.x + dx, kTarget.y + dy, dx == 0 && dy == 0 ? 1 : 0);
        map.Set(kStart.x, kStart.y, 1);
    }
};

void AStarAtNodeLimit(benchmark::State& state)
{
    RandomMap random;
    GAStar search;
    search.SetGrid(random.map.View());
    for (auto _ : state)
        benchmark::DoNotOptimize(search.Search(kStart, kTarget, 30));
    if (search.LastShortage() != GAStar::Shortage::kNone)
        state.SkipWithError("the search ran out of a pool");
}

// Eight neighbours, walkable cells only, until the region is exhausted.
void BreadthFirstSameGrid(benchmark::State& state)
{
    RandomMap random;
    const GGridView grid = random.map.View();
    std::vector<int> queue(static_cast<std::size_t>(kSide) * kSide);
    std::vector<std::uint8_t> seen(queue.size());
    for (auto _ : state) {
        std::fill(seen.begin(), seen.end(), std::uint8_t{0});
        std::size_t head = 0, tail = 0;
        queue[tail++] = kStart.y * kSide + kStart.x;
        seen[static_cast<std::size_t>(queue[0])] = 1;
        bool found = false;
        while (head < tail && !found) {
            const int cell = queue[head++];
            const int x = cell % kSide, y = cell / kSide;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy, next = ny * kSide + nx;
                    if (!grid.WalkableAt(nx, ny) || seen[static_cast<std::size_t>(next)])
                        continue;
                    seen[static_cast<std::size_t>(next)] = 1;
                    queue[tail++] = next;
                    found = found || (nx == kTarget.x && ny == kTarget.y);
                }
            }
        }
        benchmark::DoNotOptimize(tail);
    }
}

// Corner to corner; no height blocks it, so every cell on the way is read.
void RayTestAcross(benchmark::State& state)
{
    RandomMap random;
    const int far = kSide * GMap::kCellSize - 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(random.map.RayTest(0, 0, far, far / 3, 100000));
}

// Bresenham's line over the same cells, reading each.
void LineOfCellsAcross(benchmark::State& state)
{
    RandomMap random;
    const int x2 = kSide - 1, y2 = (kSide * GMap::kCellSize - 1) / 3 / GMap::kCellSize;
    for (auto _ : state) {
        int x = 0, y = 0, error = x2 - y2, sum = 0;
        while (x != x2 || y != y2) {
            sum += random.map.Get(x, y);
            const int twice = 2 * error;
            if (twice > -y2) {
                error -= y2;
                ++x;
            }
            if (twice < x2) {
                error += x2;
                ++y;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

// A 64-pointed star over nearly the whole map.
GArea Star()
{
    GArea area(1);
    constexpr int kPoints = 64;
    const double centre = kSide * GMap::kCellSize / 2.0;
    for (int i = 0; i < 2 * kPoints; ++i) {
        const double angle = i * std::numbers::pi / kPoints, radius = i % 2 ? 0.6 * centre : 0.98 * centre;
        area.AddPoint(static_cast<int>(centre + radius * std::sin(angle)),
                      static_cast<int>(centre + radius * std::cos(angle)));
    }
    return area;
}

void FillWalkMapStar(benchmark::State& state)
{
    RandomMap random;
    const GArea star = Star();
    for (auto _ : state) {
        star.FillWalkMap(random.map, 5);
        benchmark::ClobberMemory();
    }
}

void PointTestEachCell(benchmark::State& state)
{
    RandomMap random;
    const GArea star = Star();
    for (auto _ : state) {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (star.IsInside(x * GMap::kCellSize, y * GMap::kCellSize))
                    random.map.Set(x, y, 5);
        benchmark::ClobberMemory();
    }
}

// One cell in six blocked; walkers start and aim at cells spread over the
// whole map, the same every run.
void HundredWalkersOneFrame(benchmark::State& state)
{
    constexpr int kWidth = 200, kHeight = 150, kWalkers = 100;
    GMap map;
    map.Resize(kWidth * GMap::kCellSize, kHeight * GMap::kCellSize);
    std::mt19937 random(11);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            map.Set(x, y, random() % 6 == 0 ? 0 : 1);
    const auto cell = [&random] { return GCell{static_cast<int>(random() % kWidth), static_cast<int>(random() % kHeight)}; };
    struct Trip {
        GMapWO* walker;
        GCell from, to;
    };
    std::vector<Trip> trips;
    for (int i = 0; i < kWalkers; ++i)
        trips.push_back({map.NewWalker(1), cell(), cell()});
    for (auto _ : state)
        for (const Trip& trip : trips)
            map.FindPath(*trip.walker, trip.from, trip.to);
    int found = 0;
    for (const Trip& trip : trips)
        found += trip.walker->PathLength() > 0;
    state.counters["paths"] = found;
}

BENCHMARK(AStarAtNodeLimit);
BENCHMARK(BreadthFirstSameGrid);
BENCHMARK(RayTestAcross);
BENCHMARK(LineOfCellsAcross);
BENCHMARK(FillWalkMapStar);
BENCHMARK(PointTestEachCell);
BENCHMARK(HundredWalkersOneFrame)->Unit(benchmark::kMillisecond);

const bool kRatios = AddBenchRatio("AStarAtNodeLimit", "BreadthFirstSameGrid") &&
                     AddBenchRatio("AStarAtNodeLimit", "FrameCopy") &&
                     AddBenchRatio("RayTestAcross", "LineOfCellsAcross") &&
                     AddBenchRatio("FillWalkMapStar", "PointTestEachCell") &&
                     AddBenchRatio("HundredWalkersOneFrame", "FrameCopy");

}  // namespace
