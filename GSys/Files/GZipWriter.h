// The zip pack that scripts write text files into (GFL_WriteToZip): written
// beside its target and renamed over it when closed, so a failure never
// leaves a half-written pack.
#pragma once

#include "GSys/Core/GMem.h"

#include <string>

class GZipWriter {
public:
    static GZipWriter& Instance();
    ~GZipWriter() { Close(); }

    // Closes any zip being written, then starts the named one.
    void Open(const char* name);
    // Writes the zip and renames it over its target; nothing when none is open.
    void Close();
    bool IsOpen() const { return zip_ != nullptr; }

    // A text entry collected from script writes, added when it ends.
    void BeginText(const char* name);
    bool Collecting() const { return zip_ && collecting_; }
    // Lines in zip entries end with "\r\n".
    void AppendText(const char* text, std::size_t length);
    void EndText();

private:
    void* zip_ = nullptr;
    GString target_;
    GString temporary_;
    bool collecting_ = false;
    GString entryName_;
    GString text_;
};
