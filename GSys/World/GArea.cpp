#include "GSys/World/GArea.h"
#include "GSys/Core/GMem.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "GSys/World/GMap.h"

namespace {

// Sums of script coordinates are kept inside int rather than wrapping.
int Moved(int value, int by)
{
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{value} + by, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

bool Near(int a, int b)
{
    return std::int64_t{a} - b <= GArea::kPickReach && std::int64_t{b} - a <= GArea::kPickReach;
}

// Where the edge a-b crosses row y, when it counts for that row: rows from
// the smaller y up to but excluding the larger. Integer arithmetic with the
// division truncating toward zero, as the edge tests always had it.
bool Crossing(const GAreaPoint& a, const GAreaPoint& b, std::int64_t y, std::int64_t& x)
{
    if (!((a.y <= y && y < b.y) || (b.y <= y && y < a.y)))
        return false;
    x = (y - a.y) * (std::int64_t{b.x} - a.x) / (std::int64_t{b.y} - a.y) + a.x;
    return true;
}

}  // namespace

int GArea::AddPoint(int x, int y, float angle)
{
    corners_.push_back({x, y, angle});
    return Count() - 1;
}

void GArea::SetCorners(std::span<const GAreaPoint> corners)
{
    corners_.assign(corners.begin(), corners.end());
}

const GAreaPoint* GArea::Point(int i) const
{
    if (i == kOrigin)
        return &origin_;
    return i >= 0 && i < Count() ? &corners_[static_cast<std::size_t>(i)] : nullptr;
}

GAreaPoint* GArea::Point(int i)
{
    return const_cast<GAreaPoint*>(std::as_const(*this).Point(i));
}

void GArea::DeletePoint(int i)
{
    if (i >= 0 && i < Count())
        corners_.erase(corners_.begin() + i);
}

int GArea::FindPoint(int x, int y) const
{
    for (int i = 0; i < Count(); ++i)
        if (Near(corners_[static_cast<std::size_t>(i)].x, x) && Near(corners_[static_cast<std::size_t>(i)].y, y))
            return i;
    return Near(origin_.x, x) && Near(origin_.y, y) ? kOrigin : kNone;
}

bool GArea::IsInside(int x, int y) const
{
    bool inside = false;
    for (std::size_t i = 0; i < corners_.size(); ++i) {
        std::int64_t crossing = 0;
        if (Crossing(corners_[i], corners_[(i + 1) % corners_.size()], y, crossing) && x < crossing)
            inside = !inside;
    }
    return inside;
}

void GArea::CopyFrom(const GArea& source, int d)
{
    const auto moved = [d](GAreaPoint point) {
        point.x = Moved(point.x, d);
        point.y = Moved(point.y, d);
        return point;
    };
    GVector<GAreaPoint> corners;
    corners.reserve(source.corners_.size());
    for (const GAreaPoint& corner : source.corners_)
        corners.push_back(moved(corner));
    origin_ = moved(source.origin_);
    corners_ = std::move(corners);
}

// Row by row: the crossings of a row, sorted, tell for every cell of the row
// the same as the point test would (inside when an odd number lie right of
// the cell's origin). The cells tested run from the corners' smallest cell up
// to but excluding their largest column and row: walk maps filled by the
// game's tools follow that rule, so a cell the corners only reach into stays.
void GArea::FillWalkMap(GMap& map, int value) const
{
    if (corners_.empty() || !map.HasGrid())
        return;
    const auto byX = [](const GAreaPoint& a, const GAreaPoint& b) { return a.x < b.x; };
    const auto byY = [](const GAreaPoint& a, const GAreaPoint& b) { return a.y < b.y; };
    const auto [left, right] = std::minmax_element(corners_.begin(), corners_.end(), byX);
    const auto [top, bottom] = std::minmax_element(corners_.begin(), corners_.end(), byY);
    const int firstColumn = std::max(GMap::ToCell(left->x), 0);
    const int endColumn = std::min(GMap::ToCell(right->x), map.Width());
    const int endRow = std::min(GMap::ToCell(bottom->y), map.Height());
    GVector<std::int64_t> crossings;
    crossings.reserve(corners_.size());
    for (int row = std::max(GMap::ToCell(top->y), 0); row < endRow; ++row) {
        RowCrossings(std::int64_t{row} * GMap::kCellSize, crossings);
        std::size_t passed = 0;  // crossings at or left of the cell's origin
        for (int column = firstColumn; column < endColumn; ++column) {
            const std::int64_t x = std::int64_t{column} * GMap::kCellSize;
            while (passed < crossings.size() && crossings[passed] <= x)
                ++passed;
            if ((crossings.size() - passed) % 2 == 1)
                map.Set(column, row, value);
        }
    }
}

void GArea::RowCrossings(std::int64_t y, GVector<std::int64_t>& crossings) const
{
    crossings.clear();
    for (std::size_t i = 0; i < corners_.size(); ++i) {
        std::int64_t crossing = 0;
        if (Crossing(corners_[i], corners_[(i + 1) % corners_.size()], y, crossing))
            crossings.push_back(crossing);
    }
    std::sort(crossings.begin(), crossings.end());
}

GAreas& GAreas::Instance()
{
    static GAreas areas;
    return areas;
}

GAreas::~GAreas()
{
    Reset();
}

GArea* GAreas::New()
{
    GArea* area = G_NEW(GArea, GMap::NewHandle());
    if (area)
        areas_.push_back(area);
    return area;
}

GArea* GAreas::Find(double handle) const
{
    for (GArea* area : areas_)
        if (area->Handle() == handle)
            return area;
    return nullptr;
}

void GAreas::Delete(GArea* area)
{
    const auto found = std::find(areas_.begin(), areas_.end(), area);
    if (found == areas_.end())
        return;
    areas_.erase(found);
    GMem_Delete(area);
}

void GAreas::Reset()
{
    for (GArea* area : areas_)
        GMem_Delete(area);
    areas_.clear();
}
