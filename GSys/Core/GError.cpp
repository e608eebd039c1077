#include "GSys/Core/GError.h"

#include <cstdio>

#include "GSys/Core/GClock.h"
#include "platform/PathResolver.h"

GErrorReporter& GErrorReporter::Instance()
{
    static GErrorReporter reporter;
    return reporter;
}

namespace {

GOutputCapture* gCapture = nullptr;

}  // namespace

// A capture shows every report made while it lives, repeats counted inside it.
GOutputCapture::GOutputCapture() : outer_(gCapture)
{
    GErrorReporter::Instance().CloseRepeats();
    gCapture = this;
}

GOutputCapture::~GOutputCapture()
{
    GErrorReporter::Instance().CloseRepeats();
    gCapture = outer_;
}

const std::string& GOutputCapture::Text()
{
    if (gCapture == this)
        GErrorReporter::Instance().CloseRepeats();
    return text_;
}

void GOutputCapture::Print(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    Add(line + "\n");
}

void GOutputCapture::Add(const std::string& text)
{
    if (gCapture)
        gCapture->text_ += text;
}

void GErrorReporter::Append(const std::string& text)
{
    GOutputCapture::Add(text);
    // Opened and closed per message, so the log is complete whatever happens next.
    const std::string path = PathResolver::instance().resolve(kLogFile);
    if (std::FILE* file = std::fopen(path.c_str(), "ab")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

void GErrorReporter::Log(const std::string& text)
{
    CloseRepeats();
    Append(text);
}

void GErrorReporter::CloseRepeats()
{
    NoteRepeats();
    last_.reset();
}

void GErrorReporter::NoteRepeats()
{
    if (repeats_ == 0)
        return;
    Append(GSys_Format("(the line above came %u more times)\n", repeats_));
    repeats_ = 0;
}

void GErrorReporter::Report(const std::string& message)
{
    if (exempt_ && last_ == message) {
        if (++repeats_ == kRepeatsPerNote)
            NoteRepeats();
    } else {
        CloseRepeats();
        Append(message + "\n");
        if (exempt_)
            last_ = message;
    }
    if (echo_)
        echo_(message);
    if (watch_)
        watch_(message);
    if (exempt_)
        return;

    const std::uint32_t now = clock_ ? clock_() : GSys_GetSysTime();
    const bool flood = stamp_ && now - *stamp_ < kBrakeMs;
    stamp_ = now;
    if (!flood)
        return;
    NoteRepeats();
    Append("Too many errors ...\n");
    if (echo_)
        echo_("Too many errors ...");
    braked_ = true;
    // The close request may itself report an error; that report comes back
    // here and must not start the brake again.
    if (closing_ || !brake_)
        return;
    closing_ = true;
    brake_();
    closing_ = false;
}

void GErrorReporter::SetClock(std::function<std::uint32_t()> clock)
{
    clock_ = std::move(clock);
}

void GErrorReporter::SetBrake(std::function<void()> brake)
{
    brake_ = std::move(brake);
}

void GErrorReporter::SetEcho(std::function<void(const std::string&)> echo)
{
    echo_ = std::move(echo);
}

void GErrorReporter::SetWatch(std::function<void(const std::string&)> watch)
{
    watch_ = std::move(watch);
}

void GErrorReporter::Reset()
{
    CloseRepeats();
    stamp_.reset();
    braked_ = false;
}

std::string GSys_VFormat(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size <= 0)
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

std::string GSys_Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = GSys_VFormat(format, args);
    va_end(args);
    return text;
}

void GSys_Error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = GSys_VFormat(format, args);
    va_end(args);
    GErrorReporter::Instance().Report(message);
}

void GSys_WriteError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = GSys_VFormat(format, args);
    va_end(args);
    const GBrakeScope exempt(GBrakeScope::Exempt);
    GErrorReporter::Instance().Report(message);
}

void GSys_Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = GSys_VFormat(format, args);
    va_end(args);
    GErrorReporter::Instance().Log(text);
}
