// The zip pack that scripts write text files into (GFL_WriteToZip): written
// beside its target and renamed over it when closed, so a failure never
// leaves a half-written pack.
#pragma once

#include "GSys/Core/GMem.h"

#include <optional>
#include <string>

#include "platform/FileReplace.h"

// A new zip archive (minizip's zipFile) written into `file`, which is open
// for writing and outlives it; the archive's writes are checked as the
// file's own. Null when minizip cannot start it.
void* GZipWriter_OpenOn(CheckedFile& file);

class GZipWriter {
public:
    static GZipWriter& Instance();
    ~GZipWriter() { Close(); }

    // Closes any zip being written, then starts the named one.
    void Open(const char* name);
    // Writes the zip and renames it over its target, when every entry went
    // in; nothing when none is open. A failure is logged.
    void Close();
    bool IsOpen() const { return zip_ != nullptr; }

    // A text entry collected from script writes, added when it ends.
    void BeginText(const char* name);
    bool Collecting() const { return zip_ && collecting_; }
    // Lines in zip entries end with "\r\n".
    void AppendText(const char* text, std::size_t length);
    // None when the entry went in; otherwise the failure ("cannot write
    // <zip>: <reason>"), logged once per zip, which is then not kept.
    std::optional<GString> EndText();

private:
    GString Failure(const std::string& reason);

    void* zip_ = nullptr;
    GUnique<CheckedFile> file_;
    GString name_;  // as the script named it
    bool failed_ = false;
    bool collecting_ = false;
    GString entryName_;
    GString text_;
};
