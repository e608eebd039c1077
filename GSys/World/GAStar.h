// The A* search over the walk map. Every step costs the same whatever its
// direction, the heuristic is the Manhattan distance, and a search examines
// at most 751 nodes, so one search has a bounded cost. Nodes and re-visit
// stack cells come from fixed pools allocated once: a search never touches
// the heap.
#pragma once

#include <cstdint>
#include <span>

#include "GSys/Core/GMem.h"

// A view of the walk map's cells: row-major, y downwards.
struct GGridView {
    std::uint8_t* cells = nullptr;
    int width = 0;
    int height = 0;

    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::uint8_t& At(int x, int y) const { return cells[static_cast<std::size_t>(y) * width + x]; }
    // Ground (1..9), or 255: a cell held by another walker during a search.
    static bool Walkable(int value) { return (value >= 1 && value <= 9) || value == 255; }
    bool WalkableAt(int x, int y) const { return Inside(x, y) && Walkable(At(x, y)); }
};

struct GCell {
    int x = 0;
    int y = 0;
    bool operator==(const GCell&) const = default;
};

struct GAStarNode {
    int f = 0, h = 0, g = 0;  // f = g + h
    int x = 0, y = 0;
    int cell = 0;  // y x width + x
    GAStarNode* parent = nullptr;
    GAStarNode* children[8] = {};  // filled from the first empty slot
    GAStarNode* next = nullptr;    // on the open or closed list
    bool open = false;
};

class GAStar {
public:
    static constexpr int kNodes = 3000;
    static constexpr int kStackCells = 1000;
    static constexpr int kMaxTaken = 751;
    static constexpr const char* kNodesMessage = "Za malo wezlow w chodzeniu";
    static constexpr const char* kStackMessage = "Za maly stos w chodzeniu";

    enum class Shortage { kNone, kNodes, kStack };

    GAStar();

    void SetGrid(const GGridView& grid) { grid_ = grid; }
    // True when the target was reached. A cell held by another walker (255)
    // costs `heldCost` to enter, every other walkable cell 1. Both cells
    // must lie inside the grid.
    bool Search(GCell start, GCell target, int heldCost);
    // The path just found, from the target back to (not including) the
    // start, into `out`; answers how many cells were written.
    int ReadPath(std::span<GCell> out) const;
    // The cell nearest the target (squared Euclidean distance) that the last
    // search took; the first to reach a new minimum wins.
    GCell Closest() const { return closest_; }
    // The pool that ran out in the last search, which then failed.
    Shortage LastShortage() const { return shortage_; }

private:
    // Cell number -> node of the current search: open addressing over twice
    // the pool's size, cleared per search. Answers the same as walking both
    // lists, without their linear cost.
    static constexpr int kIndexSlots = 8192;

    struct StackCell {
        GAStarNode* node = nullptr;
        StackCell* next = nullptr;
    };

    GAStarNode* NewNode();
    bool Push(GAStarNode* node);
    void Index(const GAStarNode* node);
    GAStarNode* Find(int cell);
    GAStarNode* TakeFirstOpen();
    void InsertOpen(GAStarNode* node);
    void Remember(const GAStarNode* node);
    bool Expand(GAStarNode* node);
    bool Visit(GAStarNode* node, int x, int y);
    bool Propagate(GAStarNode* node);
    bool Improve(GAStarNode* parent, GAStarNode* child);
    int EnterCost(int x, int y) const { return grid_.At(x, y) == 255 ? heldCost_ : 1; }

    GVector<GAStarNode> nodes_;
    GVector<StackCell> stackCells_;
    GVector<std::int16_t> index_;  // node number per slot, -1 empty
    int nodeCount_ = 0;
    int stackCount_ = 0;
    GAStarNode* openHead_ = nullptr;
    GAStarNode* closedHead_ = nullptr;
    GAStarNode* result_ = nullptr;
    StackCell* stack_ = nullptr;
    GGridView grid_;
    GCell target_;
    int heldCost_ = 1;
    GCell closest_;
    std::int64_t best_ = 0;  // squared distance of closest_ to the target
    Shortage shortage_ = Shortage::kNone;
};
