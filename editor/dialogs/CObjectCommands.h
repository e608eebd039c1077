// What the properties dialog asks of the object commands; CObjectOps
// answers, and the dialog needs to know no more of it.
#pragma once

#include <string>

class CObjectCommands {
public:
    virtual ~CObjectCommands() = default;
    virtual void SaveAsTemplate(const std::string& name) = 0;
    // True when the class's editor was closed with OK.
    virtual bool ObjectEditor(const std::string& name) = 0;
    // The Game Objects tree, the view's scroll bars and the title brought
    // up to date after a change.
    virtual void RefreshObjects() = 0;
    virtual void AdjustScrollBars() = 0;
    virtual void SetLevelTitle(const std::string& level) = 0;
};
