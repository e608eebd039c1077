// A game object's state as the game itself writes it: the text of its
// object file (".scr"), which run again makes the object as it was. Taken
// and given back through the game's own SaveObject and the object reload,
// with the level's folder redirected to a scratch folder, so that the
// level's files are never touched.
#pragma once

#include <optional>
#include <string>

struct ObjectSnapshot {
    std::string name;
    std::string level;  // the object's level, its folder's name
    // The object file; none when no such object exists.
    std::optional<std::string> text;

    // The object's state now; `text` stays empty when the game has no such
    // object or could not write it (then `written` is false).
    static ObjectSnapshot Take(const std::string& name, bool* written = nullptr);
    // Makes the object from the text (nothing without one), over any object
    // of that name; false when the game refused a statement.
    bool Restore() const;
};
