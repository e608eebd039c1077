// The open level's edits as steps a designer can undo and redo, and whether
// the level holds edits that are not saved. The edit modes' work is done by
// the game's scripts as the mouse moves, so a step is taken as a difference:
// what the modes may change is noted when a button goes down in the level
// view, and compared once the game has taken the release.
#pragma once

#include <QObject>
#include <QPointF>
#include <QUndoStack>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/model/EditCommands.h"
#include "editor/model/GameCalls.h"
#include "editor/model/ObjectStep.h"

class LevelHistory : public QObject, public GameCalls::EditListener, public ObjectStep::Listener {
public:
    // Listens to the designer's value writes and renames (GameCalls) and
    // whole-object steps while it lives.
    explicit LevelHistory(QObject* parent = nullptr);
    ~LevelHistory() override;

    void ValueWritten(const GLuaKeys& keys, const GLuaValue& before, const GLuaValue& after) override;
    void ObjectRenamed(const std::string& name, const std::string& newName) override;
    void LevelRenamed(const std::string& name, const std::string& newName) override;
    void StepTaken(const QString& what, ObjectSnapshot before, ObjectSnapshot after,
                   std::vector<DeletedObjects::Move> moved) override;

    QUndoStack& Stack() { return stack_; }
    // Whether the level differs from the one last saved or opened.
    bool Modified() const { return !stack_.isClean(); }

    // A button went down in the level view, at `at` (level pixels) when
    // known: notes what the ticked edit modes may change, and every field of
    // the objects near that point, which a drag may change beside the place.
    void BeginStroke(std::optional<QPointF> at = std::nullopt);
    // The game has taken the release: what changed becomes one step. Any
    // command that ends a stroke first (undo, save, another press) calls it;
    // without a stroke it does nothing.
    void EndStroke();
    bool Stroking() const { return stroke_.has_value(); }

    // Another level is on screen: no steps, nothing unsaved.
    void Reset();
    // The level was saved as it stands.
    void MarkSaved() { stack_.setClean(); }
    // The walk map was saved ("S"): the level counts as saved when brush
    // strokes are all that differs from its saved state.
    void MarkMapSaved();
    // The steps taken from BeginGroup to EndGroup (a dialog's) are one step;
    // EndGroup(false) takes them all back and leaves nothing to redo.
    void BeginGroup(const QString& text);
    void EndGroup(bool keep);
    // Told the level's name when undo or redo renamed the level.
    void SetLevelRenamed(std::function<void(const std::string&)> renamed) { levelRenamed_ = std::move(renamed); }

private:
    struct Stroke {
        bool map = false;
        int width = 0, height = 0;
        std::vector<std::uint8_t> cells;
        std::vector<GameCalls::ObjectPlace> places;
        std::unordered_map<std::string, std::vector<GameCalls::FieldValue>> fields;  // by object
        std::vector<ZoneCornersCommand::Zone> zones;
    };
    // Every step goes through here, into the open group if there is one.
    void Push(QUndoCommand* step);
    void PushMapChanges(const Stroke& stroke);
    void PushObjectMoves(const Stroke& stroke);
    void PushZoneChanges(Stroke& stroke);

    QUndoStack stack_;
    std::optional<Stroke> stroke_;
    std::function<void(const std::string&)> levelRenamed_;
    std::optional<QString> group_;  // the text of the group being gathered
    bool groupOpen_ = false;        // its first step was taken
};
