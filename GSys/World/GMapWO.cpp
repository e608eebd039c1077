#include "GSys/World/GMapWO.h"
#include "GSys/Core/GMem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// A stamp buffer is sized for the radius, but a silly radius must not
// reserve more than a large square's worth; the buffer grows if it must.
constexpr std::int64_t kMaxStampReserve = 256 * 256;

// Into [0, 2 pi).
double Reduce(double angle)
{
    const double rest = std::fmod(angle, kTwoPi);
    return rest < 0 ? rest + kTwoPi : rest;
}

// The smaller way round between two angles, in single precision.
float AngularDistance(double p, double q)
{
    const double rest = std::fmod(std::fabs(p - q), kTwoPi);
    return static_cast<float>(std::min(rest, kTwoPi - rest));
}

// A facing within 0.3925 of one of the eight compass steps of 0.785 is taken
// as that step.
double SnapFacing(double facing)
{
    facing = Reduce(facing);
    for (int k = 0; k < 8; ++k)
        if (AngularDistance(facing, k * 0.785) < 0.3925f)
            return k * 0.785;
    return facing;
}

// Points ahead per sample. Strides below 0 are reduced into [0, 2 pi) like
// an angle, as scripts have always had them; 7 and more are taken whole
// rather than reduced to 0 .. 6 (a stride past the path's end lands on its
// last point). A stride that is not a number is 0.
int Stride(double stride, int pathLength)
{
    if (!std::isfinite(stride))
        return 0;
    if (stride < 0)
        stride = Reduce(stride);
    return static_cast<int>(std::min(std::trunc(stride), static_cast<double>(pathLength)));
}

}  // namespace

GMapWO::~GMapWO()
{
    if (watcher_)
        watcher_->Remove(*this);
}

void GMapWO::Watch(GWalkerWatcher& watcher)
{
    if (watcher_)
        watcher_->Remove(*this);
    watcher_ = &watcher;
    watcher_->Update(*this);
}

void GMapWO::SetPosition(GCell cell)
{
    position_ = cell;
    if (watcher_)
        watcher_->Update(*this);
}

void GMapWO::SetRadius(int radius)
{
    radius_ = radius;
    if (watcher_)
        watcher_->Update(*this);
    const std::int64_t side = std::max<std::int64_t>(std::int64_t{2} * radius / kCellSize + 2, 0);
    stamps_ = GVector<StampEntry>();
    stamps_.reserve(static_cast<std::size_t>(std::min(side * side, kMaxStampReserve)));
}

std::optional<GCell> GMapWO::PathPoint(int i) const
{
    if (i < 0 || i >= pathLength_)
        return std::nullopt;
    const GCell cell = PathCell(i);
    return GCell{cell.x * kCellSize + kCellSize / 2, cell.y * kCellSize + kCellSize / 2};
}

void GMapWO::TakePath(const GAStar& search, GCell start)
{
    std::array<GCell, kMaxPath> found;
    pathLength_ = search.ReadPath(found);
    path_.assign(found.rend() - pathLength_, found.rend());
    if (pathLength_ == 0) {
        target_ = start;
        SetPosition(start);
        return;
    }
    target_ = path_[static_cast<std::size_t>(pathLength_ - 1)];
    SetPosition(path_[0]);
}

std::optional<bool> GMapWO::NeedTurn(int i, double facing, double stride) const
{
    facing = SnapFacing(facing);
    if (i < 0 || i >= pathLength_)
        return std::nullopt;
    const GCell from = PathCell(i);
    const int step = Stride(stride, pathLength_);
    double sum = 0;
    int samples = 0;
    for (int j = i; samples < 3;) {
        j += step;
        const bool last = j >= pathLength_;
        if (last)
            j = pathLength_ - 1;
        const GCell to = PathCell(j);
        // atan2(dx, dy) - pi: 0 up the screen, pi/2 left, pi down.
        sum += Reduce(std::atan2(to.x - from.x, to.y - from.y) - std::numbers::pi);
        ++samples;
        if (last)
            break;
    }
    return AngularDistance(Reduce(sum / samples), facing) > 0.4f;
}

void GMapWO::Stamp(const GGridView& grid)
{
    stamps_.clear();
    // A walker that was never placed is nowhere on the map.
    if (!Placed())
        return;
    const std::int64_t reach = radius_ / kCellSize;
    // The square runs from position - reach up to but excluding position +
    // reach, the upper bounds first brought into the grid (so the grid's
    // last column and row are never held).
    const auto lower = [&](int at) { return static_cast<int>(std::max<std::int64_t>(at - reach, 0)); };
    const auto upper = [&](int at, int size) {
        return static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(at + reach, 0), size - 1));
    };
    const int x0 = lower(position_.x), x1 = upper(position_.x, grid.width);
    const int y0 = lower(position_.y), y1 = upper(position_.y, grid.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            std::uint8_t& cell = grid.At(x, y);
            if (cell >= 1 && cell <= 9) {
                stamps_.push_back({{x, y}, cell});
                cell = 255;
            }
        }
    }
}

void GMapWO::Unstamp(const GGridView& grid)
{
    for (const StampEntry& entry : stamps_)
        grid.At(entry.cell.x, entry.cell.y) = entry.value;
    stamps_.clear();
}
