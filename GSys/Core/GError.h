// The error reporter and the plain log, both on "gsys.log" in the working
// directory. Two reports less than 500 ms apart close the program: a script
// error repeated every frame would otherwise fill the disk. Errors of
// statements a person typed, or the editor composed on a person's command,
// cannot flood the log: inside a GBrakeScope of kind Exempt they are logged
// but neither arm nor trip the brake, so a mistyped line never closes the game.
// Inside one person's statement, a report the same as the one before is
// counted, not written again (a typed loop that catches its own error would
// fill the disk until it is stopped): the count follows the next other line,
// or every kRepeatsPerNote repeats. The game's own repeats meet the brake.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class GErrorReporter {
public:
    static constexpr std::uint32_t kBrakeMs = 500;
    static constexpr const char* kLogFile = "gsys.log";
    static constexpr unsigned kRepeatsPerNote = 10000;

    static GErrorReporter& Instance();

    // Logs the message with a line end and applies the brake.
    void Report(const std::string& message);
    // Appends the text as it is.
    void Log(const std::string& text);

    // Millisecond clock of the brake; the system time unless a test sets one.
    void SetClock(std::function<std::uint32_t()> clock);
    // What the brake does to close the program; set by the host (the program
    // posts its close request, the script runner ends the run).
    void SetBrake(std::function<void()> brake);
    // Receives every line the reporter writes (the script runner copies them
    // to standard error).
    void SetEcho(std::function<void(const std::string&)> echo);
    // Receives every error's message too (the editor offers to open the
    // script at the error's place); kept apart from the echo, which the
    // program's start sets.
    void SetWatch(std::function<void(const std::string&)> watch);
    // Whether the brake has asked the program to close.
    bool Braked() const { return braked_; }
    // Whether reports are currently exempt from the brake (GBrakeScope).
    bool Exempt() const { return exempt_; }
    // Writes how often the last report came again and lets the next one be
    // written whole.
    void CloseRepeats();
    // Back to the state at start: no error seen yet.
    void Reset();

private:
    friend class GBrakeScope;
    void Append(const std::string& text);
    // Writes how often the last report came again since it was written.
    void NoteRepeats();

    std::function<std::uint32_t()> clock_;
    std::function<void(const std::string&)> echo_;
    std::function<void(const std::string&)> watch_;
    std::function<void()> brake_;
    // Time of the last report; none before the first, so the first report is
    // never counted as one too many.
    std::optional<std::uint32_t> stamp_;
    std::optional<std::string> last_;  // the last report, while it is the log's last line
    unsigned repeats_ = 0;             // of last_, not yet written
    bool closing_ = false;  // the brake's close request is running
    bool braked_ = false;
    bool exempt_ = false;
};

// Collects, while it lives (the innermost one), what the reporter writes
// and what scripts print: the editor's console shows what a typed statement
// said. The log and standard output still get every line.
class GOutputCapture {
public:
    GOutputCapture();
    ~GOutputCapture();
    GOutputCapture(const GOutputCapture&) = delete;
    GOutputCapture& operator=(const GOutputCapture&) = delete;

    // What was written so far, each line ended by "\n", with the count of a
    // report repeated last.
    const std::string& Text();
    // A line a script printed: to standard output and the capture.
    static void Print(const std::string& line);

private:
    friend class GErrorReporter;
    static void Add(const std::string& text);

    std::string text_;
    GOutputCapture* outer_;
};

// Sets, for its lifetime, whether the brake applies to the errors reported;
// the innermost scope decides. Exempt: a statement typed or composed on a
// person's command. Applies: the game's own per-frame calls, which keep the
// brake even when they run inside an exempt scope (a nested event loop).
class GBrakeScope {
public:
    enum Kind { Exempt, Applies };
    // A person's statement (the outermost exempt scope) says its errors in
    // full, even when the last statement said the same.
    explicit GBrakeScope(Kind kind) : saved_(GErrorReporter::Instance().exempt_)
    {
        if (kind == Exempt && !saved_)
            GErrorReporter::Instance().CloseRepeats();
        GErrorReporter::Instance().exempt_ = kind == Exempt;
    }
    ~GBrakeScope() { GErrorReporter::Instance().exempt_ = saved_; }
    GBrakeScope(const GBrakeScope&) = delete;
    GBrakeScope& operator=(const GBrakeScope&) = delete;

private:
    bool saved_;
};

// printf-style front ends. The formatted text is written whole, however long.
void GSys_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A file that could not be written: reported as an error, but exempt from
// the brake. A full disk fails many files at once, and the brake closing the
// game then would lose more than those files.
void GSys_WriteError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void GSys_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf into a std::string of any length.
std::string GSys_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string GSys_VFormat(const char* format, va_list args);
