#include "GSys/World/GMap.h"
#include "GSys/Core/GMem.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "GSys/Core/GError.h"
#include "GSys/World/GMapFile.h"

namespace {

constexpr std::array<GMapColour, GMap::kGroundColours + 1> kGround = {{
    {0, 0, 0},
    {0, 0, 50}, {0, 0, 75}, {0, 0, 100}, {0, 0, 120}, {0, 0, 150},
    {0, 0, 175}, {0, 0, 200}, {0, 0, 225}, {0, 0, 250},
}};

constexpr std::array<GMapColour, GMap::kNoEntryColours> kNoEntry = {{
    {150, 150, 150}, {0, 37, 75},    {0, 57, 61},    {0, 87, 39},    {0, 110, 24},  {0, 129, 12},
    {0, 142, 5},     {9, 160, 0},    {30, 176, 0},   {69, 198, 0},   {98, 211, 0},  {142, 228, 0},
    {181, 242, 0},   {216, 252, 0},  {248, 255, 0},  {255, 253, 0},  {255, 240, 0}, {255, 225, 0},
    {255, 200, 0},   {255, 187, 0},  {255, 159, 0},  {255, 136, 0},  {255, 113, 0}, {249, 96, 0},
    {231, 80, 0},    {203, 64, 0},   {171, 49, 0},   {139, 36, 0},   {110, 24, 0},  {83, 13, 0},
    {60, 4, 0},      {50, 3, 0},     {30, 3, 0},
}};

// A start cell that cannot be walked on moves to the first walkable of these.
constexpr GCell kStartMoves[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Calls of the collision check skipped after a check, and after a new search.
constexpr int kCheckEvery = 10;
constexpr int kCheckAfterSearch = 30;

// Whether painting with Shift may replace the cell: obstacles go over no
// entry and obstacles, ground over ground.
bool SameClass(std::uint8_t cell, std::uint8_t value)
{
    if (value >= 100)
        return cell == 0 || (cell >= 100 && cell <= 200);
    return cell >= 1 && cell <= 99;
}

}  // namespace

GMap& GMap::Instance()
{
    static GMap map;
    return map;
}

GMap::GMap() : ground_(kGround), noEntry_(kNoEntry)
{
    NewGrid(kStartSide, kStartSide);
}

GMap::~GMap()
{
    for (GMapWO* walker : walkers_)
        GMem_Delete(walker);
}

double GMap::NewHandle()
{
    static double last = 0;
    return ++last;
}

bool GMap::NewGrid(int width, int height)
{
    try {
        GVector<std::uint8_t> cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        cells_.swap(cells);
    } catch (const std::bad_alloc&) {
        return false;
    }
    width_ = width;
    height_ = height;
    meetings_.Resize(width, height, walkers_);
    return true;
}

int GMap::Get(int x, int y) const
{
    return Inside(x, y) ? cells_[static_cast<std::size_t>(y) * width_ + x] : -1;
}

void GMap::Set(int x, int y, int value)
{
    if (Inside(x, y))
        cells_[static_cast<std::size_t>(y) * width_ + x] = static_cast<std::uint8_t>(value);
}

void GMap::PaintSpan(std::int64_t y, std::int64_t x1, std::int64_t x2, int value, bool keepClass)
{
    if (y < 0 || y >= height_ || x1 > x2 || x2 < 0 || x1 >= width_)
        return;
    const auto fresh = static_cast<std::uint8_t>(value);
    std::uint8_t* row = cells_.data() + static_cast<std::size_t>(y) * width_;
    for (std::int64_t x = std::max<std::int64_t>(x1, 0); x <= std::min<std::int64_t>(x2, width_ - 1); ++x)
        if (!keepClass || SameClass(row[x], fresh))
            row[x] = fresh;
}

// Midpoint circle with second-order differences, one span per row pair.
void GMap::MarkRad(int x, int y, int r, int value, bool keepClass)
{
    if (r == 1) {
        PaintSpan(y, x, x, value, keepClass);
        return;
    }
    if (r > kMaxBrushRadius) {
        GSys_Error("GMap_MarkRad: a radius of %d is beyond %d cells", r, kMaxBrushRadius);
        return;
    }
    const std::int64_t radius = std::int64_t{r} - 1;
    std::int64_t d = 1 - radius, dE = 3, dSE = 5 - 2 * radius;
    for (std::int64_t i = 0, j = radius; i <= j; ++i) {
        PaintSpan(y - i, x - j, x + j, value, keepClass);
        if (i != 0)
            PaintSpan(y + i, x - j, x + j, value, keepClass);
        if (d < 0) {
            d += dE;
            dE += 2;
            dSE += 2;
            continue;
        }
        if (i != j) {
            PaintSpan(y - j, x - i, x + i, value, keepClass);
            if (j != 0)
                PaintSpan(y + j, x - i, x + i, value, keepClass);
        }
        d += dSE;
        dE += 2;
        dSE += 4;
        --j;
    }
}

// Heckbert's scanline seed fill. Each stack entry is a filled run of row
// `y` whose neighbour row y + dy is still to be scanned. The stack grows as
// the region needs, so a ragged region is filled whole.
void GMap::Fill(int x, int y, int value)
{
    if (!Inside(x, y))
        return;
    const auto fresh = static_cast<std::uint8_t>(value);
    const std::uint8_t old = cells_[static_cast<std::size_t>(y) * width_ + x];
    if (old == fresh)
        return;
    struct Segment {
        int y, left, right, dy;
    };
    GVector<Segment> stack;
    const auto push = [&](int row, int left, int right, int dy) {
        if (row + dy >= 0 && row + dy < height_)
            stack.push_back({row, left, right, dy});
    };
    push(y, x, x, 1);
    push(y + 1, x, x, -1);
    while (!stack.empty()) {
        const Segment s = stack.back();
        stack.pop_back();
        const int rowY = s.y + s.dy;
        std::uint8_t* row = cells_.data() + static_cast<std::size_t>(rowY) * width_;
        int cx = s.left;
        for (; cx >= 0 && row[cx] == old; --cx)
            row[cx] = fresh;
        bool inRun = cx < s.left;
        int start = cx + 1;
        if (inRun) {
            if (start < s.left)
                push(rowY, start, s.left - 1, -s.dy);  // leaked round the left end
            cx = s.left + 1;
        }
        for (;;) {
            if (inRun) {
                for (; cx < width_ && row[cx] == old; ++cx)
                    row[cx] = fresh;
                push(rowY, start, cx - 1, s.dy);
                if (cx > s.right + 1)
                    push(rowY, s.right + 1, cx - 1, -s.dy);  // leaked round the right end
            }
            for (++cx; cx <= s.right && row[cx] != old; ++cx) {
            }
            if (cx > s.right)
                break;
            start = cx;
            inRun = true;
        }
    }
}

void GMap::Clear()
{
    std::fill(cells_.begin(), cells_.end(), std::uint8_t{1});
}

void GMap::ZeroGrid()
{
    NewGrid(kStartSide, kStartSide);
}

void GMap::Resize(int pw, int ph)
{
    const int width = ToCell(pw), height = ToCell(ph);
    if (width == width_ && height == height_)
        return;
    if (width < 0 || height < 0 || std::int64_t{width} * height > kMaxMapCells) {
        GSys_Error("GMap_Resize: %d x %d pixels is not a map size", pw, ph);
        return;
    }
    if (!NewGrid(width, height))
        GSys_Error("GMap_Resize: a map of %d x %d cells does not fit in memory", width, height);
}

bool GMap::RayTest(int px1, int py1, int px2, int py2, int h) const
{
    if (!HasGrid())
        return false;
    const auto column = [&](int px) { return std::clamp(ToCell(px), 0, width_ - 1); };
    const auto row = [&](int py) { return std::clamp(ToCell(py), 0, height_ - 1); };
    const int x1 = column(px1), y1 = row(py1), x2 = column(px2), y2 = row(py2);
    const std::int64_t dx = x2 - x1, dy = y2 - y1, lengthSquared = dx * dx + dy * dy;
    // Both ends in one cell: the first is never tested, so nothing lies between them.
    if (lengthSquared == 0)
        return false;
    const float length = std::sqrt(static_cast<float>(lengthSquared));
    const float stepX = static_cast<float>(dx) / length, stepY = static_cast<float>(dy) / length;
    float fx = static_cast<float>(x1), fy = static_cast<float>(y1);
    for (;;) {
        fx += stepX;
        fy += stepY;
        const int cx = static_cast<int>(fx), cy = static_cast<int>(fy);
        // The walk ends one cell past the far end, which may lie outside.
        const int value = Get(cx, cy);
        if (value > 100 && (value - 100) * 10 >= h)
            return true;
        const std::int64_t ex = cx - x1, ey = cy - y1;
        if (ex * ex + ey * ey > lengthSquared)
            return false;
    }
}

bool GMap::TakeFile(std::span<const std::uint8_t> file, std::string& error)
{
    GMapFileView map;
    if (!ReadMapFile(file, map, error))
        return false;
    // Same size: the cells are overwritten in place.
    if ((map.width != width_ || map.height != height_) && !NewGrid(map.width, map.height)) {
        error = "a map of " + std::to_string(map.width) + " x " + std::to_string(map.height) +
                " cells does not fit in memory";
        return false;
    }
    std::copy(map.cells.begin(), map.cells.end(), cells_.begin());
    return true;
}

GVector<std::uint8_t> GMap::FileBytes() const
{
    return WriteMapFile(width_, height_, cells_);
}

GMapColour GMap::CellColour(int value) const
{
    if (value == 0 || value == 100)
        return noEntry_[0];
    if (value >= 1 && value <= kGroundColours)
        return ground_[static_cast<std::size_t>(value)];
    if (value > 100 && value - 100 < kNoEntryColours)
        return noEntry_[static_cast<std::size_t>(value - 100)];
    return kWhite;
}

void GMap::SetGroundColour(int value, GMapColour colour)
{
    if (value >= 1 && value <= kGroundColours)
        ground_[static_cast<std::size_t>(value)] = colour;
}

void GMap::SetNoEntryColour(int index, GMapColour colour)
{
    if (index >= 0 && index < kNoEntryColours)
        noEntry_[static_cast<std::size_t>(index)] = colour;
}

void GMap::ReadColours(const ColourReader& read)
{
    if (coloursLoaded_)
        return;
    for (int k = 1; k <= kGroundColours; ++k)
        if (const auto colour = read("MapColGround", k))
            SetGroundColour(k, *colour);
    for (int k = 1; k <= kNoEntryColours; ++k)
        if (const auto colour = read("MapColNoEntry", k))
            SetNoEntryColour(k - 1, *colour);
    coloursLoaded_ = true;
}

GMapWO* GMap::NewWalker(int radius)
{
    GMapWO* walker = G_NEW(GMapWO, NewHandle());
    if (!walker)
        return nullptr;
    walker->SetRadius(radius);
    walker->Watch(meetings_);
    walkers_.push_back(walker);
    return walker;
}

// Handles only grow and walkers are added at the end, so the list stays in
// handle order: a level of thousands of walkers finds each by halving.
GMapWO* GMap::FindWalker(double handle) const
{
    const auto found = std::lower_bound(walkers_.begin(), walkers_.end(), handle,
                                        [](const GMapWO* walker, double wanted) { return walker->Handle() < wanted; });
    return found != walkers_.end() && (*found)->Handle() == handle ? *found : nullptr;
}

void GMap::DeleteWalker(GMapWO* walker)
{
    if (!walker || FindWalker(walker->Handle()) != walker)
        return;
    walkers_.erase(std::lower_bound(walkers_.begin(), walkers_.end(), walker,
                                    [](const GMapWO* a, const GMapWO* b) { return a->Handle() < b->Handle(); }));
    GMem_Delete(walker);
}

std::optional<GCell> GMap::NearestWalkable(GCell from, const std::function<bool(GCell)>& accept) const
{
    from.x = std::clamp(from.x, 0, std::max(width_ - 1, 0));
    from.y = std::clamp(from.y, 0, std::max(height_ - 1, 0));
    const int rings = std::max(width_, height_);
    for (int ring = 0; ring < rings; ++ring) {
        std::optional<GCell> best;
        long long bestDistance = 0;
        for (int y = from.y - ring; y <= from.y + ring; ++y)
            for (int x = from.x - ring; x <= from.x + ring; ++x) {
                const bool onRing = std::abs(x - from.x) == ring || std::abs(y - from.y) == ring;
                if (!onRing || !Inside(x, y) || !GGridView::Walkable(Get(x, y)) || (accept && !accept({x, y})))
                    continue;
                const long long distance = 1LL * (x - from.x) * (x - from.x) + 1LL * (y - from.y) * (y - from.y);
                if (!best || distance < bestDistance) {
                    best = GCell{x, y};
                    bestDistance = distance;
                }
            }
        if (best)
            return best;
    }
    return std::nullopt;
}

void GMap::MoveToWalkable(GCell& cell) const
{
    if (GGridView::Walkable(Get(cell.x, cell.y)))
        return;
    for (const GCell& move : kStartMoves) {
        const GCell next{cell.x + move.x, cell.y + move.y};
        if (GGridView::Walkable(Get(next.x, next.y))) {
            cell = next;
            return;
        }
    }
}

void GMap::FindPath(GMapWO& walker, GCell start, GCell target)
{
    if (!HasGrid())
        return;
    walker.replanCountdown = 0;
    walker.ClearPath();
    MoveToWalkable(start);
    walker.SetPosition(start);
    walker.SetTarget(target);
    if (!Inside(start.x, start.y) || !Inside(target.x, target.y))
        return;
    const GGridView grid = View();
    search_.SetGrid(grid);
    for (GMapWO* other : walkers_)
        if (other != &walker)
            other->Stamp(grid);
    // A target that cannot be reached gives the way to the nearest cell reached.
    bool reported = false;
    if (Search(start, target, reported) || Search(start, search_.Closest(), reported))
        walker.TakePath(search_, start);
    for (auto other = walkers_.rbegin(); other != walkers_.rend(); ++other)
        if (*other != &walker)
            (*other)->Unstamp(grid);
}

// One search; a pool that ran out is reported once per path request, so a
// single request cannot trip the error brake by itself.
bool GMap::Search(GCell start, GCell target, bool& reported)
{
    const bool found = search_.Search(start, target, heldCost_);
    if (search_.LastShortage() != GAStar::Shortage::kNone && !reported) {
        GSys_Error("%s", search_.LastShortage() == GAStar::Shortage::kNodes ? GAStar::kNodesMessage
                                                                              : GAStar::kStackMessage);
        reported = true;
    }
    return found;
}

bool GMap::UpdateWalker(GMapWO& walker, int px, int py)
{
    if (!HasGrid())
        return false;
    const GCell cell{std::clamp(ToCell(px), 0, width_ - 1), std::clamp(ToCell(py), 0, height_ - 1)};
    if (GGridView::Walkable(Get(cell.x, cell.y)) || !walker.Placed())
        walker.SetPosition(cell);
    if (walker.replanCountdown > 0) {
        --walker.replanCountdown;
        return false;
    }
    walker.replanCountdown = kCheckEvery;
    const GCell at = walker.Position();
    // A walker that was never placed is nowhere, so nothing meets it; one
    // whose reach in cells is not above 0 meets nothing either.
    if (!meetings_.Meets(walker, at, walkers_))
        return false;
    FindPath(walker, at, walker.Target());
    walker.replanCountdown = kCheckAfterSearch;
    return true;
}

void GMap::SetHeldCost(int cost)
{
    if (cost < 0) {
        GSys_Error("GMap_WOSetGlobalCost: a cost below 0 (%d) is ignored", cost);
        return;
    }
    heldCost_ = std::min(cost, kMaxHeldCost);
}

void GMap::Reset()
{
    for (GMapWO* walker : walkers_)
        GMem_Delete(walker);
    walkers_.clear();
    ZeroGrid();
    ground_ = kGround;
    noEntry_ = kNoEntry;
    heldCost_ = kStartHeldCost;
    coloursLoaded_ = false;
}
