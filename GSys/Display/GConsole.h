// The in-game console: a one-line Lua prompt over the game screen with a
// ring of 100 remembered lines, kept between runs in "console.hst".
#pragma once

#include "GSys/Core/GMem.h"

#include <array>
#include <string>
#include <vector>

class GConsole {
public:
    static constexpr int kSlots = 100;
    static constexpr std::size_t kLineLength = 254;  // characters a line holds
    static constexpr const char* kHistoryFile = "console.hst";

    static GConsole& Instance();

    // The remembered lines: the file's first line goes to slot 0, the next
    // ones to slots 99, 98, ..., so the most recent line is one Up away.
    void Load();
    // Written only when the console was shown in this run, whole or not at all.
    void Save() const;
    // Back to the state before Load.
    void Reset();

    // Handles Tab and the editing keys; answers whether the console is open.
    bool Update();
    // A character typed in the game window.
    void Character(int code);
    void Draw();
    bool IsEnabled() const { return enabled_; }
    // A line the editor's console ran joins the history as Enter's would.
    void Remember(const GString& line);
    // The history's lines, the most recent first, without empty ones.
    std::vector<std::string> History() const;

    const GString& Line(int slot) const { return lines_[static_cast<std::size_t>(slot)]; }
    int Current() const { return current_; }
    int Cursor() const { return cursor_; }
    bool InsertMode() const { return insert_; }

private:
    GString& CurrentLine() { return lines_[static_cast<std::size_t>(current_)]; }
    void Recall(int slot);
    void EditKeys();

    std::array<GString, kSlots> lines_{};  // braces: the lines are made here, not inside <array>
    int current_ = 0;
    int browse_ = 0;
    int cursor_ = 0;
    int repeat_ = 0;  // paces Left, Right and Delete while held
    bool insert_ = true;
    bool enabled_ = false;
    bool shown_ = false;
};
