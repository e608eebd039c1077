// The level edits a designer can take back. Each command keeps the state
// before and after the edit, so that undo and redo set the level exactly as
// it was.
#pragma once

#include <QUndoCommand>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "GSys/Lua/GLua.h"
#include "GSys/World/GArea.h"
#include "editor/model/DeletedObjects.h"
#include "editor/model/ObjectSnapshot.h"

// An edit that was made before its command is pushed: the push's redo
// leaves the level alone, later redos make the edit again.
class EditCommand : public QUndoCommand {
public:
    void redo() final;
    // Whether undo and redo make or remove objects or rename them (the
    // Game Objects tree must then be brought up to date).
    virtual bool ChangesObjects() const { return false; }

protected:
    virtual void Redo() = 0;

private:
    bool made_ = true;
};

// The walk-map cells one brush stroke changed.
class MapStrokeCommand : public EditCommand {
public:
    struct Cell {
        int x = 0, y = 0;  // in cells
        std::uint8_t before = 0, after = 0;
    };
    explicit MapStrokeCommand(std::vector<Cell> cells);
    void undo() override;

protected:
    void Redo() override;

private:
    void Apply(bool after) const;

    std::vector<Cell> cells_;
};

// The objects a drag moved, by their names.
class MoveObjectsCommand : public EditCommand {
public:
    // Another field the move changed (the game's drag may move a home too).
    struct Field {
        GLuaKeys keys;
        GLuaValue before, after;
    };
    struct Move {
        std::string name;
        double fromX = 0, fromY = 0, toX = 0, toY = 0;  // level pixels
        std::vector<Field> fields;
    };
    explicit MoveObjectsCommand(std::vector<Move> moves);
    void undo() override;

protected:
    void Redo() override;

private:
    std::vector<Move> moves_;
};

// The corners of the zones an areas-mode click or drag changed.
class ZoneCornersCommand : public EditCommand {
public:
    struct Zone {
        std::string name;
        double area = 0;  // the area's handle
        std::vector<GAreaPoint> before, after;
    };
    explicit ZoneCornersCommand(std::vector<Zone> zones);
    void undo() override;

protected:
    void Redo() override;

private:
    void Apply(bool after) const;

    std::vector<Zone> zones_;
};

// A value the designer wrote (a property, a monitored value, a template
// editor's field), by its key path.
class ValueCommand : public EditCommand {
public:
    ValueCommand(GLuaKeys keys, GLuaValue before, GLuaValue after);
    void undo() override;

protected:
    void Redo() override;

private:
    GLuaKeys keys_;
    GLuaValue before_, after_;
};

// An object given another name; its files follow the name when the level
// is saved.
class RenameObjectCommand : public EditCommand {
public:
    RenameObjectCommand(std::string name, std::string newName);
    void undo() override;
    bool ChangesObjects() const override { return true; }

protected:
    void Redo() override;

private:
    std::string name_, newName_;
};

// A whole object made (clone, new), deleted, or rewritten (a template
// editor's Apply), as its state before and after. An object that goes away
// is deleted in the game; its files go to the deleted objects' folder when
// the edit moved them there (a delete) or when the edit made it (files a
// save wrote since must not bring it back on the next load), and come back
// with it.
class ObjectCommand : public EditCommand {
public:
    ObjectCommand(const QString& what, ObjectSnapshot before, ObjectSnapshot after,
                  std::vector<DeletedObjects::Move> moved);
    void undo() override;
    bool ChangesObjects() const override { return true; }

protected:
    void Redo() override;

private:
    static void Leave(const ObjectSnapshot& state, bool moveFiles, std::vector<DeletedObjects::Move>& moves);
    static void Enter(const ObjectSnapshot& state, std::vector<DeletedObjects::Move>& moves);

    ObjectSnapshot before_, after_;
    std::vector<DeletedObjects::Move> beforeMoves_, afterMoves_;
    bool beforeFilesMoved_;
};

// The level given another name (Level Properties); `renamed` shows the
// name now in force.
class RenameLevelCommand : public EditCommand {
public:
    RenameLevelCommand(std::string name, std::string newName, std::function<void(const std::string&)> renamed);
    void undo() override;

protected:
    void Redo() override;

private:
    void Rename(const std::string& from, const std::string& to) const;

    std::string name_, newName_;
    std::function<void(const std::string&)> renamed_;
};
