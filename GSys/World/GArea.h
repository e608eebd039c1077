// Areas: closed polygons in level pixels with a reference point (the
// origin), where the origin and every corner carry a direction angle.
// Scripts test points against them, edit their corners, and burn them into
// the walk map. A corner index of -2 stands for the origin.
#pragma once

#include <cstdint>
#include <span>

#include "GSys/Core/GMem.h"

class GMap;

struct GAreaPoint {
    int x = 0;
    int y = 0;
    float angle = 0;  // radians, 0 up the screen, pi/2 left
    bool operator==(const GAreaPoint&) const = default;
};

class GArea {
public:
    static constexpr int kOrigin = -2;
    static constexpr int kNone = -1;
    static constexpr int kPickReach = 3;  // pixels either way

    explicit GArea(double handle) : handle_(handle) {}

    double Handle() const { return handle_; }

    int Count() const { return static_cast<int>(corners_.size()); }
    std::span<const GAreaPoint> Corners() const { return corners_; }
    const GAreaPoint& Origin() const { return origin_; }

    // Appends a corner and answers its index.
    int AddPoint(int x, int y, float angle = 0);
    // The origin (-2) or corner i; null for any other index.
    const GAreaPoint* Point(int i) const;
    GAreaPoint* Point(int i);
    // Removes corner i; the origin and any other index stay.
    void DeletePoint(int i);
    // The corners become these, the origin stays (an editor's undo).
    void SetCorners(std::span<const GAreaPoint> corners);
    // The first corner within 3 pixels of (x, y) in both directions; failing
    // that -2 when the origin is, else -1.
    int FindPoint(int x, int y) const;

    // Even-odd test; a point on an upper or left edge is inside, one on a
    // lower or right edge outside. Without corners nothing is inside.
    bool IsInside(int x, int y) const;
    // This area becomes a copy of `source` moved by d in x and y.
    void CopyFrom(const GArea& source, int d);
    // Sets every walk-map cell whose pixel origin lies inside to value.
    void FillWalkMap(GMap& map, int value) const;

private:
    // Where the edges that count for row y cross it, sorted.
    void RowCrossings(std::int64_t y, GVector<std::int64_t>& crossings) const;

    double handle_;
    GAreaPoint origin_;
    GVector<GAreaPoint> corners_;
};

// The areas scripts hold, by handle: a handle that was deleted or never
// handed out names nothing. Areas left at the end are freed with the set.
class GAreas {
public:
    static GAreas& Instance();
    GAreas() = default;
    ~GAreas();
    GAreas(const GAreas&) = delete;
    GAreas& operator=(const GAreas&) = delete;

    // Null when the heap is exhausted.
    GArea* New();
    GArea* Find(double handle) const;
    void Delete(GArea* area);
    void Reset();

private:
    GVector<GArea*> areas_;
};
