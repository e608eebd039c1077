// A walker: one moving character as the walk map sees it. It holds its cell,
// the target of its last search, its radius and the path that search found,
// and stamps itself into the grid while another walker searches, so that
// characters route around each other.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "GSys/Core/GMem.h"
#include "GSys/World/GAStar.h"

class GMapWO;

// Told when a walker moves or changes its radius, and when it goes (the
// walker grid, which lists walkers by where they reach).
class GWalkerWatcher {
public:
    virtual void Update(GMapWO& walker) = 0;
    virtual void Remove(GMapWO& walker) = 0;

protected:
    ~GWalkerWatcher() = default;
};

// The tiles of the walker grid a walker is listed in, columns x0..x1 and
// rows y0..y1; none when x1 < x0. A wide walker is in the one list every
// check reads.
struct GTileSpan {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool wide = false;
    bool operator==(const GTileSpan&) const = default;
};

class GMapWO {
public:
    static constexpr int kMaxPath = 2000;
    static constexpr int kDefaultRadius = 30;  // pixels
    static constexpr int kCellSize = 8;        // pixels per side of a walk-map cell

    explicit GMapWO(double handle) : handle_(handle) {}
    ~GMapWO();
    GMapWO(const GMapWO&) = delete;
    GMapWO& operator=(const GMapWO&) = delete;

    // From now on the watcher is told of the walker's moves until the
    // walker is deleted; the watcher must outlive it.
    void Watch(GWalkerWatcher& watcher);

    // The number scripts know this walker by; never 0, never reused.
    double Handle() const { return handle_; }

    // Pixels; also sizes the stamp buffer.
    void SetRadius(int radius);
    int Radius() const { return radius_; }

    GCell Position() const { return position_; }
    void SetPosition(GCell cell);
    // Not yet placed: a negative coordinate.
    bool Placed() const { return position_.x >= 0 && position_.y >= 0; }
    GCell Target() const { return target_; }
    void SetTarget(GCell cell) { target_ = cell; }

    int PathLength() const { return pathLength_; }
    GCell PathCell(int i) const { return path_[static_cast<std::size_t>(i)]; }
    // Centre of path point i in pixels; none when i is not on the path.
    std::optional<GCell> PathPoint(int i) const;
    void ClearPath() { pathLength_ = 0; }
    // Takes the path just found (the search's cells run from the target
    // back): entry 0 becomes the first step, the last entry the target, and
    // the walker moves to entry 0. An empty path leaves it at `start` with
    // `start` as its target.
    void TakePath(const GAStar& search, GCell start);

    // Whether the path ahead of point i turns away from the facing angle
    // (radians, 0 up the screen, pi/2 left); none when i is not on the path.
    std::optional<bool> NeedTurn(int i, double facing, double stride) const;

    // Marks the ground cells of the square of radius / 8 cells around the
    // position as held (255), remembering them; Unstamp puts them back.
    void Stamp(const GGridView& grid);
    void Unstamp(const GGridView& grid);

    // Calls of the collision check still to skip.
    int replanCountdown = 0;

private:
    friend class GWalkerGrid;

    struct StampEntry {
        GCell cell;
        std::uint8_t value;  // the ground value it held
    };

    double handle_;
    GCell position_{-1, -1};
    GCell target_{-1, -1};
    int radius_ = kDefaultRadius;
    int pathLength_ = 0;
    GVector<StampEntry> stamps_;
    // As long as the last path: most of a level's walkers never search, and
    // a long level has thousands of them.
    GVector<GCell> path_;
    GWalkerWatcher* watcher_ = nullptr;
    GTileSpan tiles_;  // where the walker grid lists the walker
};
