// The walk map: one byte per 8 x 8 pixel cell of the level, saying where
// characters may walk and how high the obstacles are that block a line of
// sight. It also owns the walkers and the path search that routes them.
//
// Cell values: 0 no entry; 1..9 ground (nine paint colours, equal cost);
// 10..99 no meaning of their own (not walkable); 100..254 no entry with an
// obstacle height of (value - 100) x 10; 255 a cell held by another walker
// during a search (walkable at a cost).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "GSys/Core/GMem.h"
#include "GSys/World/GAStar.h"
#include "GSys/World/GMapWO.h"
#include "GSys/World/GWalkerGrid.h"

struct GMapColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const GMapColour&) const = default;
};

class GMap {
public:
    static constexpr int kCellSize = GMapWO::kCellSize;  // 8 pixels per cell side
    static constexpr int kStartSide = 100;
    static constexpr int kGroundColours = 9;    // values 1..9
    static constexpr int kNoEntryColours = 33;  // 0 and 100, then 101..132
    static constexpr int kStartHeldCost = 30;
    static constexpr int kMaxHeldCost = 1000000;  // keeps path costs inside int
    static constexpr int kMaxBrushRadius = 65536;
    static constexpr GMapColour kWhite{255, 255, 255};

    static GMap& Instance();
    // A 100 x 100 grid of zeros, no walkers.
    GMap();
    ~GMap();
    GMap(const GMap&) = delete;
    GMap& operator=(const GMap&) = delete;

    // The number of the next world object (walker or area) that scripts hold.
    // Handles are never 0 and never reused, so a stale one names nothing.
    static double NewHandle();
    // Pixels to a cell coordinate, truncating toward zero.
    static int ToCell(int pixels) { return pixels / kCellSize; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool HasGrid() const { return !cells_.empty(); }
    const std::uint8_t* Cells() const { return cells_.data(); }
    GGridView View() { return {cells_.data(), width_, height_}; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // The cell's value; -1 outside the grid.
    int Get(int x, int y) const;
    // The walkable cell nearest to `from` (by rings around it, the closest
    // of the first ring that has one) that `accept` takes, if given; none on
    // a map without such ground.
    std::optional<GCell> NearestWalkable(GCell from, const std::function<bool(GCell)>& accept = nullptr) const;
    // Stores the low byte of value; nothing outside the grid.
    void Set(int x, int y, int value);
    // Row y from x1 to x2 inclusive, clipped to the grid. With keepClass
    // (the editor's Shift), a value of 100 or more only replaces 0 and
    // 100..200, a smaller one only 1..99.
    void PaintSpan(std::int64_t y, std::int64_t x1, std::int64_t x2, int value, bool keepClass);
    // A filled disc of radius r - 1 around (x, y): r = 1 is the one cell,
    // r = 2 a plus of five, r <= 0 nothing. A radius beyond kMaxBrushRadius
    // is refused with a logged message.
    void MarkRad(int x, int y, int r, int value, bool keepClass);
    // Sets the 4-connected region of the seed's value to value.
    void Fill(int x, int y, int value);
    // Every cell to 1.
    void Clear();
    // A 100 x 100 grid of zeros; walkers stay.
    void ZeroGrid();
    // (pw / 8) x (ph / 8) cells of zeros, unless that is the current size.
    void Resize(int pw, int ph);
    // Whether an obstacle of height h or more lies between two pixel
    // positions (ends brought into the grid, the first end's cell not tested).
    bool RayTest(int px1, int py1, int px2, int py2, int h) const;

    // A map file's bytes into the grid; false, with the reason, when they
    // are not a whole map (the grid then stays as it was).
    bool TakeFile(std::span<const std::uint8_t> file, std::string& error);
    GVector<std::uint8_t> FileBytes() const;
    // Through the file manager (packs apply); a file that does not open
    // leaves the map as it was, a damaged one too, with a logged message.
    void Load(const char* path);
    // On disk, written beside the target and renamed over it; false, with a
    // logged message, when it could not be written. A file that already
    // holds this map is left alone, and `written` (when given) says so.
    bool Save(const char* path, bool* written = nullptr) const;
    // Shrinks every level's map under "Data/levels" by 8 in both directions
    // (maps once stored per pixel), keeping the top-left corner. A map that
    // is damaged or cannot be rewritten is logged and left as it was.
    static void ConvertAll();

    GMapColour CellColour(int value) const;
    void SetGroundColour(int value, GMapColour colour);  // value 1..9
    void SetNoEntryColour(int index, GMapColour colour);  // index 0..32
    // Entry k (from 1) of a colour table the game may set: "MapColGround"
    // (values 1..9) or "MapColNoEntry" (no entry and heights, from 0);
    // nothing when the game has no such table.
    using ColourReader = std::function<std::optional<GMapColour>(const char* table, int k)>;
    // Takes the game's colours through `read` once, on the first call.
    void ReadColours(const ColourReader& read);

    // Null when the heap is exhausted.
    GMapWO* NewWalker(int radius);
    // Null for 0, a deleted walker or any other number.
    GMapWO* FindWalker(double handle) const;
    void DeleteWalker(GMapWO* walker);
    std::span<GMapWO* const> Walkers() const { return walkers_; }
    // Searches a path between two cells, routing around the other walkers.
    // A blocked start moves to its first walkable neighbour; a target that
    // cannot be reached gives the path to the nearest cell the search
    // reached, which becomes the target. The walker then stands on the
    // path's first cell.
    void FindPath(GMapWO& walker, GCell start, GCell target);
    // The character stands at (px, py); true when the walker met another and
    // its path was searched anew. The check runs on every 11th call, and
    // after a new search on every 31st.
    bool UpdateWalker(GMapWO& walker, int px, int py);
    // Cost of entering a cell held by another walker: 0 .. kMaxHeldCost
    // (larger is taken as the largest, a negative cost is refused).
    void SetHeldCost(int cost);

    // Back to the start: walkers freed, 100 x 100 zeros, default colours and cost.
    void Reset();

private:
    // Zeros of the new size; false, with the old grid kept, when the new one
    // does not fit in memory.
    bool NewGrid(int width, int height);
    bool Search(GCell start, GCell target, bool& reported);
    void MoveToWalkable(GCell& cell) const;

    int width_ = 0;
    int height_ = 0;
    GVector<std::uint8_t> cells_;
    GVector<GMapWO*> walkers_;
    GWalkerGrid meetings_;  // the walkers by where they reach; sized as the grid
    GAStar search_;
    int heldCost_ = kStartHeldCost;
    std::array<GMapColour, kGroundColours + 1> ground_;  // [0] unused
    std::array<GMapColour, kNoEntryColours> noEntry_;
    bool coloursLoaded_ = false;
};
