#include "GSys/World/GWalkerGrid.h"

#include <algorithm>

namespace {

// reach > distance, squared: the cells and the reach are whole numbers.
bool Within(const GMapWO& other, GCell at)
{
    const int reach = GWalkerGrid::Reach(other);
    const double dx = other.Position().x - at.x, dy = other.Position().y - at.y;
    return static_cast<double>(reach) * reach > dx * dx + dy * dy;
}

// Whether the other walker can meet anyone: placed, with a reach.
bool Meeting(const GMapWO& other)
{
    return GWalkerGrid::Reach(other) > 0 && other.Placed();
}

}  // namespace

int GWalkerGrid::Reach(const GMapWO& walker)
{
    return walker.Radius() / GMapWO::kCellSize - 1;
}

void GWalkerGrid::Resize(int width, int height, std::span<GMapWO* const> walkers)
{
    for (GMapWO* walker : walkers)
        Unlist(*walker, walker->tiles_);
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    columns_ = (width_ + kTileCells - 1) / kTileCells;
    rows_ = (height_ + kTileCells - 1) / kTileCells;
    tiles_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), GVector<GMapWO*>());
    for (GMapWO* walker : walkers)
        Update(*walker);
}

GTileSpan GWalkerGrid::SpanOf(const GMapWO& walker) const
{
    if (!Meeting(walker))
        return {};
    const int reach = Reach(walker);
    const GCell at = walker.Position();
    if (reach > kWideReach || at.x >= width_ || at.y >= height_)
        return {.wide = true};
    // Every cell closer than the reach lies in the square at +- reach.
    const auto tile = [](int cell, int size) { return std::clamp(cell, 0, size - 1) / kTileCells; };
    return {tile(at.x - reach, width_), tile(at.y - reach, height_), tile(at.x + reach, width_),
            tile(at.y + reach, height_)};
}

GVector<GMapWO*>& GWalkerGrid::Tile(int column, int row)
{
    return tiles_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column)];
}

const GVector<GMapWO*>& GWalkerGrid::Tile(int column, int row) const
{
    return const_cast<GWalkerGrid*>(this)->Tile(column, row);
}

void GWalkerGrid::List(GMapWO& walker, const GTileSpan& span)
{
    if (span.wide)
        wide_.push_back(&walker);
    for (int row = span.y0; row <= span.y1; ++row)
        for (int column = span.x0; column <= span.x1; ++column)
            Tile(column, row).push_back(&walker);
    walker.tiles_ = span;
}

void GWalkerGrid::Unlist(GMapWO& walker, const GTileSpan& span)
{
    const auto drop = [&walker](GVector<GMapWO*>& list) {
        const auto found = std::find(list.begin(), list.end(), &walker);
        if (found != list.end()) {
            *found = list.back();
            list.pop_back();
        }
    };
    if (span.wide)
        drop(wide_);
    for (int row = span.y0; row <= span.y1; ++row)
        for (int column = span.x0; column <= span.x1; ++column)
            drop(Tile(column, row));
    walker.tiles_ = {};
}

void GWalkerGrid::Update(GMapWO& walker)
{
    const GTileSpan span = SpanOf(walker);
    if (span == walker.tiles_)
        return;
    Unlist(walker, walker.tiles_);
    List(walker, span);
}

void GWalkerGrid::Remove(GMapWO& walker)
{
    Unlist(walker, walker.tiles_);
}

bool GWalkerGrid::Meets(const GMapWO& walker, GCell at, std::span<GMapWO* const> all) const
{
    const auto meets = [&](const GMapWO* other) { return other != &walker && Meeting(*other) && Within(*other, at); };
    if (at.x < 0 || at.y < 0 || at.x >= width_ || at.y >= height_)
        return std::any_of(all.begin(), all.end(), meets);
    const auto& near = Tile(at.x / kTileCells, at.y / kTileCells);
    return std::any_of(near.begin(), near.end(), meets) || std::any_of(wide_.begin(), wide_.end(), meets);
}
