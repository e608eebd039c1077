#include "GSys/Display/GConsole.h"

#include <cstdio>
#include <fstream>

#include "GSys/Core/GError.h"
#include "GSys/Input/GInput.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Pictures/GDisplay.h"
#include "platform/FileReplace.h"
#include "platform/PathResolver.h"

namespace {

// Windows virtual-key codes of the keys the console reads.
enum Key : int {
    kBackspace = 8,
    kTab = 9,
    kEnter = 13,
    kAlt = 18,
    kEnd = 35,
    kHome = 36,
    kLeft = 37,
    kUp = 38,
    kRight = 39,
    kDown = 40,
    kInsert = 45,
    kDelete = 46,
};

constexpr std::uint32_t kWhite = 0xFFFFFF;

bool Pressed(int key)
{
    return GKeyboard::Instance().State(key) == 1;
}

bool Held(int key)
{
    const int state = GKeyboard::Instance().State(key);
    return state == 1 || state == 2;
}

int Wrap(int slot)
{
    return (slot + GConsole::kSlots) % GConsole::kSlots;
}

}  // namespace

GConsole& GConsole::Instance()
{
    static GConsole console;
    return console;
}

void GConsole::Reset()
{
    *this = GConsole();
}

void GConsole::Load()
{
    const auto found = PathResolver::instance().find(kHistoryFile);
    std::ifstream file(found ? found->string() : std::string(kHistoryFile));
    std::string line;
    for (int n = 0; n < kSlots && std::getline(file, line); ++n) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line.resize(std::min(line.size(), kLineLength));
        lines_[static_cast<std::size_t>(Wrap(-n))] = line;
    }
}

void GConsole::Save() const
{
    if (!shown_)
        return;
    // The line being typed first, then the older ones: Load puts them back
    // in the same places around slot 0.
    std::string text;
    for (int n = 0; n < kSlots; ++n)
        (text += lines_[static_cast<std::size_t>(Wrap(current_ - n))]) += '\n';
    std::string reason;
    if (!FileReplace_Write(PathResolver::instance().forWrite(kHistoryFile), text, &reason))
        GSys_WriteError("cannot write %s", reason.c_str());
}

void GConsole::Remember(const GString& line)
{
    if (line.empty())
        return;
    // Into the slot being typed in, which Enter would have run; what was
    // typed there moves on to the next slot.
    const GString typing = CurrentLine();
    CurrentLine().assign(line, 0, std::min(line.size(), kLineLength));
    current_ = Wrap(current_ + 1);
    CurrentLine() = typing;
    cursor_ = static_cast<int>(typing.size());
    browse_ = current_;
    shown_ = true;
}

std::vector<std::string> GConsole::History() const
{
    std::vector<std::string> lines;
    for (int n = 1; n < kSlots; ++n) {
        const GString& line = lines_[static_cast<std::size_t>(Wrap(current_ - n))];
        if (!line.empty())
            lines.emplace_back(line.c_str(), line.size());
    }
    return lines;
}

void GConsole::Recall(int slot)
{
    browse_ = Wrap(slot);
    CurrentLine() = lines_[static_cast<std::size_t>(browse_)];
    cursor_ = static_cast<int>(CurrentLine().size());
}

bool GConsole::Update()
{
    if (Pressed(kTab) && !Held(kAlt))
        enabled_ = !enabled_;
    if (enabled_)
        EditKeys();
    return enabled_;
}

void GConsole::EditKeys()
{
    if (Pressed(kUp))
        Recall(browse_ - 1);
    if (Pressed(kDown))
        Recall(browse_ + 1);
    if (Pressed(kHome))
        cursor_ = 0;
    if (Pressed(kEnd))
        cursor_ = static_cast<int>(CurrentLine().size());
    if (Pressed(kInsert))
        insert_ = !insert_;
    // A held key acts at once, again four updates later, then every second
    // update; the three keys share the pacing.
    if (Pressed(kLeft) || Pressed(kRight) || Pressed(kDelete))
        repeat_ = 3;
    if (repeat_ == 3 || repeat_ < 0) {
        GString& line = CurrentLine();
        if (Held(kDelete) && cursor_ < static_cast<int>(line.size()))
            line.erase(static_cast<std::size_t>(cursor_), 1);
        if (Held(kLeft) && cursor_ > 0)
            --cursor_;
        if (Held(kRight) && cursor_ < static_cast<int>(line.size()))
            ++cursor_;
    }
    if (--repeat_ < -1)
        repeat_ = 0;
}

void GConsole::Character(int code)
{
    if (!enabled_)
        return;
    GString& line = CurrentLine();
    if (code == kTab && !Held(kAlt))
        return;
    if (code == kBackspace) {
        if (cursor_ > 0)
            line.erase(static_cast<std::size_t>(--cursor_), 1);
        return;
    }
    if (code == kEnter) {
        // The line is the statement itself, never a format; a person typed
        // it, so its error cannot flood the log.
        {
            const GBrakeScope typed(GBrakeScope::Exempt);
            LuaDoString("%s", line.c_str());
        }
        current_ = Wrap(current_ + 1);
        CurrentLine().clear();
        cursor_ = 0;
        browse_ = current_;
        return;
    }
    if (line.size() >= kLineLength)
        return;
    const auto at = static_cast<std::size_t>(cursor_);
    if (insert_ || at >= line.size())
        line.insert(at, 1, static_cast<char>(code));
    else
        line[at] = static_cast<char>(code);
    ++cursor_;
    // The game must not also react to the typing.
    GKeyboard::Instance().ForgetPresses();
}

void GConsole::Draw()
{
    if (!enabled_)
        return;
    shown_ = true;
    GDisplay& display = GDisplay::Instance();
    display.ColourText(10, 400, ">>", kWhite);
    display.ColourText(35, 400, CurrentLine(), kWhite);
    for (int n = 1; n <= 20; ++n)
        display.ColourText(10, 400 - 20 * n, lines_[static_cast<std::size_t>(Wrap(current_ - n))], kWhite);
    const int w = display.TextSize(std::string_view(CurrentLine()).substr(0, static_cast<std::size_t>(cursor_))).first;
    display.Line(35 + w, 417, 35 + w + 8, 417, 1, kWhite);
}
