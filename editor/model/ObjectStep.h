// One designer's action on a whole object as one step of the level's
// history: begun before a clone, a new object, a delete or a template
// editor's Apply, finished after it. The value writes and renames made
// meanwhile belong to the step, not steps of their own; a step begun inside
// another is part of the outer one.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "editor/model/DeletedObjects.h"
#include "editor/model/GameCalls.h"
#include "editor/model/ObjectSnapshot.h"

class ObjectStep {
public:
    // The level's history, told each finished outer step that changed something.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void StepTaken(const QString& what, ObjectSnapshot before, ObjectSnapshot after,
                               std::vector<DeletedObjects::Move> moved) = 0;
    };
    // Null: no one listens, and no state is taken.
    static void SetListener(Listener* listener);

    // Notes the object's state before the action.
    ObjectStep(QString what, const std::string& name);
    ~ObjectStep();
    ObjectStep(const ObjectStep&) = delete;
    ObjectStep& operator=(const ObjectStep&) = delete;

    // The files the action moved into the deleted objects' folder.
    void SetMoved(std::vector<DeletedObjects::Move> moved) { moved_ = std::move(moved); }
    // The action is over; the object goes by `name` now (it may be gone).
    void Finish(const std::string& name);

private:
    GameCalls::QuietEdits quiet_;
    bool outer_;
    QString what_;
    ObjectSnapshot before_;
    bool beforeWritten_ = true;
    std::vector<DeletedObjects::Move> moved_;
};
