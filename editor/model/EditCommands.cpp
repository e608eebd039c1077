#include "editor/model/EditCommands.h"

#include <QString>
#include <utility>

#include "GSys/World/GMap.h"
#include "editor/model/GameCalls.h"
#include "platform/GameText.h"

void EditCommand::redo()
{
    if (made_)
        made_ = false;
    else
        Redo();
}

MapStrokeCommand::MapStrokeCommand(std::vector<Cell> cells) : cells_(std::move(cells))
{
    setText(QString("Paint Walk Map (%1 cells)").arg(cells_.size()));
}

void MapStrokeCommand::undo()
{
    Apply(false);
}

void MapStrokeCommand::Redo()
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
    const GameCalls::QuietEdits quiet;
    for (const Move& move : moves_) {
        GameCalls::PlaceObject(move.name, move.fromX, move.fromY);
        for (const Field& field : move.fields)
            GameCalls::RestoreValue(field.keys, field.before);
    }
}

void MoveObjectsCommand::Redo()
{
    const GameCalls::QuietEdits quiet;
    for (const Move& move : moves_) {
        GameCalls::PlaceObject(move.name, move.toX, move.toY);
        for (const Field& field : move.fields)
            GameCalls::RestoreValue(field.keys, field.after);
    }
}

ZoneCornersCommand::ZoneCornersCommand(std::vector<Zone> zones) : zones_(std::move(zones))
{
    setText(zones_.size() == 1 ? "Edit Zone " + GameText_ToQt(zones_[0].name) : QString("Edit Zones"));
}

void ZoneCornersCommand::undo()
{
    Apply(false);
}

void ZoneCornersCommand::Redo()
{
    Apply(true);
}

void ZoneCornersCommand::Apply(bool after) const
{
    for (const Zone& zone : zones_)
        if (GArea* area = GAreas::Instance().Find(zone.area))
            area->SetCorners(after ? zone.after : zone.before);
}

ValueCommand::ValueCommand(GLuaKeys keys, GLuaValue before, GLuaValue after)
    : keys_(std::move(keys)), before_(std::move(before)), after_(std::move(after))
{
    setText("Edit " + GameText_ToQt(LuaJoinPath(keys_)));
}

void ValueCommand::undo()
{
    const GameCalls::QuietEdits quiet;
    GameCalls::RestoreValue(keys_, before_);
}

void ValueCommand::Redo()
{
    const GameCalls::QuietEdits quiet;
    GameCalls::RestoreValue(keys_, after_);
}

RenameObjectCommand::RenameObjectCommand(std::string name, std::string newName)
    : name_(std::move(name)), newName_(std::move(newName))
{
    setText("Rename " + GameText_ToQt(name_) + " to " + GameText_ToQt(newName_));
}

void RenameObjectCommand::undo()
{
    const GameCalls::QuietEdits quiet;
    GameCalls::RenameObject(newName_, name_);
}

void RenameObjectCommand::Redo()
{
    const GameCalls::QuietEdits quiet;
    GameCalls::RenameObject(name_, newName_);
}

ObjectCommand::ObjectCommand(const QString& what, ObjectSnapshot before, ObjectSnapshot after,
                             std::vector<DeletedObjects::Move> moved)
    : before_(std::move(before)), after_(std::move(after)), beforeMoves_(std::move(moved)),
      beforeFilesMoved_(!beforeMoves_.empty())
{
    setText(what);
}

void ObjectCommand::undo()
{
    const GameCalls::QuietEdits quiet;
    Leave(after_, !before_.text, afterMoves_);
    Enter(before_, beforeMoves_);
    GameCalls::RefreshEditor();
}

void ObjectCommand::Redo()
{
    const GameCalls::QuietEdits quiet;
    Leave(before_, beforeFilesMoved_, beforeMoves_);
    Enter(after_, afterMoves_);
    GameCalls::RefreshEditor();
}

void ObjectCommand::Leave(const ObjectSnapshot& state, bool moveFiles, std::vector<DeletedObjects::Move>& moves)
{
    if (!state.text)
        return;
    GameCalls::DeleteObject(state.name);
    if (moveFiles)
        moves = DeletedObjects::MoveIn(state.level, state.name).moved;
}

void ObjectCommand::Enter(const ObjectSnapshot& state, std::vector<DeletedObjects::Move>& moves)
{
    DeletedObjects::MoveBack(moves);
    moves.clear();
    state.Restore();
}

RenameLevelCommand::RenameLevelCommand(std::string name, std::string newName,
                                       std::function<void(const std::string&)> renamed)
    : name_(std::move(name)), newName_(std::move(newName)), renamed_(std::move(renamed))
{
    setText("Rename Level " + GameText_ToQt(newName_));
}

void RenameLevelCommand::undo()
{
    Rename(newName_, name_);
}

void RenameLevelCommand::Redo()
{
    Rename(name_, newName_);
}

void RenameLevelCommand::Rename(const std::string& from, const std::string& to) const
{
    const GameCalls::QuietEdits quiet;
    GameCalls::RenameLevel(from, to);
    if (renamed_)
        renamed_(to);
}
