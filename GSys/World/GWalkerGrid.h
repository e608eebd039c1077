// The walkers of the walk map by the tiles of cells their reach covers, so
// that the check whether a walker met another reads only the walkers near
// it: a level of thousands of walkers checks each in a few steps, not in a
// pass over all of them. Each walker tells the grid when it moves or its
// radius changes (GMapWO::Watch).
#pragma once

#include <span>

#include "GSys/Core/GMem.h"
#include "GSys/World/GMapWO.h"

class GWalkerGrid final : public GWalkerWatcher {
public:
    static constexpr int kTileCells = 8;   // cells per side of a tile
    static constexpr int kWideReach = 32;  // cells; a walker reaching further is listed as wide

    GWalkerGrid() = default;
    GWalkerGrid(const GWalkerGrid&) = delete;
    GWalkerGrid& operator=(const GWalkerGrid&) = delete;

    // The cells within which another walker meets this one, from its
    // radius in pixels; 0 or less meets nothing.
    static int Reach(const GMapWO& walker);

    // The map's size in cells; every walker is listed again.
    void Resize(int width, int height, std::span<GMapWO* const> walkers);
    // After the walker moved or changed its radius (or came to be watched).
    void Update(GMapWO& walker) override;
    void Remove(GMapWO& walker) override;
    // Whether a placed walker other than `walker` has `at` within its reach.
    // `all` is every walker, read when `at` lies off the map.
    bool Meets(const GMapWO& walker, GCell at, std::span<GMapWO* const> all) const;

private:
    GTileSpan SpanOf(const GMapWO& walker) const;
    GVector<GMapWO*>& Tile(int column, int row);
    const GVector<GMapWO*>& Tile(int column, int row) const;
    void List(GMapWO& walker, const GTileSpan& span);
    void Unlist(GMapWO& walker, const GTileSpan& span);

    int width_ = 0, height_ = 0;  // cells
    int columns_ = 0, rows_ = 0;  // tiles
    GVector<GVector<GMapWO*>> tiles_;
    GVector<GMapWO*> wide_;
};
