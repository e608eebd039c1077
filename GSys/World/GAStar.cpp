#include "GSys/World/GAStar.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// The eight neighbours in the order they are examined (y grows downwards).
constexpr GCell kNeighbours[8] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

std::size_t Slot(int cell, std::size_t slots)
{
    // Fibonacci hashing spreads neighbouring cell numbers over the table.
    return (static_cast<std::uint32_t>(cell) * 2654435761u) % slots;
}

void AddChild(GAStarNode* parent, GAStarNode* child)
{
    // A node is expanded once and has eight neighbours, so a slot is always free.
    for (GAStarNode*& slot : parent->children) {
        if (!slot) {
            slot = child;
            return;
        }
    }
}

}  // namespace

GAStar::GAStar() : nodes_(kNodes), stackCells_(kStackCells), index_(kIndexSlots, -1) {}

bool GAStar::Search(GCell start, GCell target, int heldCost)
{
    nodeCount_ = 0;
    stackCount_ = 0;
    std::fill(index_.begin(), index_.end(), std::int16_t{-1});
    result_ = nullptr;
    stack_ = nullptr;
    shortage_ = Shortage::kNone;
    target_ = target;
    heldCost_ = heldCost;
    // Any first node is nearer than nothing, however large the map.
    best_ = std::numeric_limits<std::int64_t>::max();

    openHead_ = NewNode();
    closedHead_ = NewNode();
    GAStarNode* first = NewNode();
    first->x = start.x;
    first->y = start.y;
    first->cell = start.y * grid_.width + start.x;
    first->h = std::abs(start.x - target.x) + std::abs(start.y - target.y);
    first->f = first->h;
    Index(first);
    InsertOpen(first);

    const int targetCell = target.y * grid_.width + target.x;
    for (int taken = 0;; ++taken) {
        GAStarNode* node = TakeFirstOpen();
        if (node)
            Remember(node);
        if (!node || taken >= kMaxTaken)
            return false;
        if (node->cell == targetCell) {
            result_ = node;
            return true;
        }
        if (!Expand(node))
            return false;
    }
}

int GAStar::ReadPath(std::span<GCell> out) const
{
    std::size_t count = 0;
    for (const GAStarNode* node = result_; node && node->parent && count < out.size(); node = node->parent)
        out[count++] = {node->x, node->y};
    return static_cast<int>(count);
}

GAStarNode* GAStar::NewNode()
{
    // Two nodes of the pool always stay spare.
    if (nodeCount_ + 2 > kNodes) {
        shortage_ = Shortage::kNodes;
        return nullptr;
    }
    GAStarNode* node = &nodes_[static_cast<std::size_t>(nodeCount_++)];
    *node = GAStarNode{};
    return node;
}

bool GAStar::Push(GAStarNode* node)
{
    if (stackCount_ + 2 > kStackCells) {
        shortage_ = Shortage::kStack;
        return false;
    }
    StackCell* cell = &stackCells_[static_cast<std::size_t>(stackCount_++)];
    *cell = {node, stack_};
    stack_ = cell;
    return true;
}

void GAStar::Index(const GAStarNode* node)
{
    std::size_t slot = Slot(node->cell, index_.size());
    while (index_[slot] >= 0)
        slot = (slot + 1) % index_.size();
    index_[slot] = static_cast<std::int16_t>(node - nodes_.data());
}

GAStarNode* GAStar::Find(int cell)
{
    for (std::size_t slot = Slot(cell, index_.size()); index_[slot] >= 0; slot = (slot + 1) % index_.size()) {
        GAStarNode* node = &nodes_[static_cast<std::size_t>(index_[slot])];
        if (node->cell == cell)
            return node;
    }
    return nullptr;
}

GAStarNode* GAStar::TakeFirstOpen()
{
    GAStarNode* node = openHead_->next;
    if (!node)
        return nullptr;
    openHead_->next = node->next;
    node->open = false;
    node->next = closedHead_->next;
    closedHead_->next = node;
    return node;
}

// Kept sorted by f; a node goes before the first of equal or greater f, so
// among equals the newest comes first.
void GAStar::InsertOpen(GAStarNode* node)
{
    GAStarNode* before = openHead_;
    while (before->next && before->next->f < node->f)
        before = before->next;
    node->next = before->next;
    before->next = node;
    node->open = true;
}

void GAStar::Remember(const GAStarNode* node)
{
    const std::int64_t dx = node->x - target_.x, dy = node->y - target_.y;
    if (dx * dx + dy * dy < best_) {
        best_ = dx * dx + dy * dy;
        closest_ = {node->x, node->y};
    }
}

bool GAStar::Expand(GAStarNode* node)
{
    for (const GCell& step : kNeighbours) {
        const int x = node->x + step.x, y = node->y + step.y;
        if (grid_.WalkableAt(x, y) && !Visit(node, x, y))
            return false;
    }
    return true;
}

bool GAStar::Visit(GAStarNode* node, int x, int y)
{
    const int cell = y * grid_.width + x;
    const int g = node->g + EnterCost(x, y);
    if (GAStarNode* known = Find(cell)) {
        AddChild(node, known);
        if (g >= known->g)
            return true;
        // An open node keeps its place in the list; a closed one passes the
        // gain on to the nodes reached through it.
        known->g = g;
        known->f = known->h + g;
        known->parent = node;
        return known->open || Propagate(known);
    }
    GAStarNode* fresh = NewNode();
    if (!fresh)
        return false;
    fresh->x = x;
    fresh->y = y;
    fresh->cell = cell;
    fresh->parent = node;
    fresh->g = g;
    fresh->h = std::abs(x - target_.x) + std::abs(y - target_.y);
    fresh->f = g + fresh->h;
    Index(fresh);
    InsertOpen(fresh);
    AddChild(node, fresh);
    return true;
}

bool GAStar::Propagate(GAStarNode* node)
{
    for (GAStarNode* child : node->children)
        if (child && !Improve(node, child))
            return false;
    while (stack_) {
        GAStarNode* parent = stack_->node;
        stack_ = stack_->next;
        for (GAStarNode* child : parent->children)
            if (child && !Improve(parent, child))
                return false;
    }
    return true;
}

// The child's cost through this parent, with the real cost of entering the
// child's cell; a cheaper way is taken over and passed on further.
bool GAStar::Improve(GAStarNode* parent, GAStarNode* child)
{
    const int g = parent->g + EnterCost(child->x, child->y);
    if (g >= child->g)
        return true;
    child->g = g;
    child->f = child->h + g;
    child->parent = parent;
    return Push(child);
}
