// The commands on one game object, from the level view's menu and from the
// Game Objects bar alike: clone, delete, frame, script, properties, save,
// save as template, object editor. Each is done by the game's scripts: the
// editor composes the statements and runs them.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "editor/dialogs/CObjectCommands.h"

class CEditorHost;
class QDialog;
class QWidget;

class CObjectOps : public CObjectCommands {
public:
    // Where a command came from: each adds its own step after a clone.
    enum class From { View, Tree };

    explicit CObjectOps(CEditorHost& host);

    // What the commands bring up to date: the Game Objects tree and the
    // view's scroll bars.
    void SetRefresh(std::function<void()> refreshObjects, std::function<void()> adjustScrollBars);
    // Told the level's new name after Level Properties renamed it (the
    // frame's title is left to it); without it the title is set directly.
    void SetLevelRenamed(std::function<void(const std::string&)> renamed) { levelRenamed_ = std::move(renamed); }
    // Puts a clone where the designer looks, before its properties open.
    // Puts a new object (a clone beside its original) where the designer looks.
    void SetPlaceNew(std::function<void(const std::string& object, const std::string& original)> place)
    {
        placeNew_ = std::move(place);
    }

    // What makes a properties dialog one step of the level's history, and
    // takes back what it applied when it is cancelled.
    void SetDialogSteps(std::function<void(const QString&)> begin, std::function<void(bool keep)> end)
    {
        beginDialog_ = std::move(begin);
        endDialog_ = std::move(end);
    }

    // Runs the command of the object menu with that id on the object.
    void Run(int id, const std::string& name, From from);

    // Clone: the next counter, "CloneGO", then the new object's properties;
    // cancelled, the clone is deleted again. Answers the clone's name
    // (empty when nothing was cloned).
    std::string Clone(const std::string& name);
    // Asks whether the object's files go to the deleted objects' folder,
    // then deletes the object in the game.
    void Delete(const std::string& name);
    void Frame(const std::string& name);
    void Script(const std::string& name);
    // The object's properties; answers its name when the dialog closed
    // (a new object cancelled is gone by then).
    std::string Properties(const std::string& name, bool newObject = false);
    void Save(const std::string& name);
    void SaveAsTemplate(const std::string& name) override;
    // The class's object editor; true when it was closed with OK.
    bool ObjectEditor(const std::string& name) override;
    // The level's properties (its name, its fields).
    void LevelProperties(const std::string& level);

    QWidget* Window();
    void RefreshObjects() override;
    void AdjustScrollBars() override;
    void SetLevelTitle(const std::string& level) override;

private:
    // Runs a properties dialog as one step (see SetDialogSteps).
    bool RunAsOneStep(QDialog& dialog, const QString& text);
    // Refuses, with a message, a name that cannot stand as a variable.
    bool Usable(const std::string& name);

    CEditorHost& host_;
    std::function<void()> refreshObjects_;
    std::function<void()> adjustScrollBars_;
    std::function<void(const std::string&)> levelRenamed_;
    std::function<void(const std::string&, const std::string&)> placeNew_;
    std::function<void(const QString&)> beginDialog_;
    std::function<void(bool keep)> endDialog_;
    long long counter_ = 0;
};
