#include "editor/EditCommands.h"

#include <QString>
#include <utility>

#include "GSys/World/GMap.h"
#include "editor/GameCalls.h"
#include "platform/GameText.h"

MapStrokeCommand::MapStrokeCommand(std::vector<Cell> cells) : cells_(std::move(cells))
{
    setText(QString("Paint Walk Map (%1 cells)").arg(cells_.size()));
}

void MapStrokeCommand::undo()
{
    Apply(false);
}

void MapStrokeCommand::redo()
{
    Apply(true);
}

void MapStrokeCommand::Apply(bool after) const
{
    GMap& map = GMap::Instance();
    for (const Cell& cell : cells_)
        map.Set(cell.x, cell.y, after ? cell.after : cell.before);
}

MoveObjectsCommand::MoveObjectsCommand(std::vector<Move> moves) : moves_(std::move(moves))
{
    setText(moves_.size() == 1 ? "Move " + GameText_ToQt(moves_[0].name) : QString("Move %1 Objects").arg(moves_.size()));
}

void MoveObjectsCommand::undo()
{
    for (const Move& move : moves_)
        GameCalls::PlaceObject(move.name, move.fromX, move.fromY);
}

void MoveObjectsCommand::redo()
{
    for (const Move& move : moves_)
        GameCalls::PlaceObject(move.name, move.toX, move.toY);
}

ZoneCornersCommand::ZoneCornersCommand(std::vector<Zone> zones) : zones_(std::move(zones))
{
    setText(zones_.size() == 1 ? "Edit Zone " + GameText_ToQt(zones_[0].name) : QString("Edit Zones"));
}

void ZoneCornersCommand::undo()
{
    Apply(false);
}

void ZoneCornersCommand::redo()
{
    Apply(true);
}

void ZoneCornersCommand::Apply(bool after) const
{
    for (const Zone& zone : zones_)
        if (GArea* area = GAreas::Instance().Find(zone.area))
            area->SetCorners(after ? zone.after : zone.before);
}
