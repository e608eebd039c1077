// The level edits a designer can take back. Each command keeps the state
// before and after the edit, so that undo and redo set the level exactly as
// it was; the first redo (when the command is pushed) finds the edit already
// made and sets the same values again.
#pragma once

#include <QUndoCommand>
#include <cstdint>
#include <string>
#include <vector>

#include "GSys/World/GArea.h"

// The walk-map cells one brush stroke changed.
class MapStrokeCommand : public QUndoCommand {
public:
    struct Cell {
        int x = 0, y = 0;  // in cells
        std::uint8_t before = 0, after = 0;
    };
    explicit MapStrokeCommand(std::vector<Cell> cells);
    void undo() override;
    void redo() override;

private:
    void Apply(bool after) const;

    std::vector<Cell> cells_;
};

// The objects a drag moved, by their names.
class MoveObjectsCommand : public QUndoCommand {
public:
    struct Move {
        std::string name;
        double fromX = 0, fromY = 0, toX = 0, toY = 0;  // level pixels
    };
    explicit MoveObjectsCommand(std::vector<Move> moves);
    void undo() override;
    void redo() override;

private:
    std::vector<Move> moves_;
};

// The corners of the zones an areas-mode click or drag changed.
class ZoneCornersCommand : public QUndoCommand {
public:
    struct Zone {
        std::string name;
        double area = 0;  // the area's handle
        std::vector<GAreaPoint> before, after;
    };
    explicit ZoneCornersCommand(std::vector<Zone> zones);
    void undo() override;
    void redo() override;

private:
    void Apply(bool after) const;

    std::vector<Zone> zones_;
};
