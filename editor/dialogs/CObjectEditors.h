// The object editor of a game object's class: the item editor for cItem,
// cWeapon, cAmmo, cWear and cHealth, the character editor for cHuman.
#pragma once

#include <functional>
#include <string>

class QWidget;

// Opens the class's editor modally on the object; true when it was closed
// with OK. Any other class gets the "not found" message and false.
// `objectsChanged` brings the Game Objects tree up to date after OK.
bool CObjectEditors_Open(const std::string& object, QWidget* parent,
                         const std::function<void()>& objectsChanged = {});
