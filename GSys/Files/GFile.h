// The engine's file object: a disk file read through the C runtime's
// buffered streams. Every reader of game data takes a GFile, so it works the
// same on loose files and on pack entries (GMemFile).
#pragma once

#include "GSys/Core/GMem.h"

#include <cstdint>
#include <cstdio>
#include <string>

class GFile {
public:
    GFile() = default;
    virtual ~GFile();
    GFile(const GFile&) = delete;
    GFile& operator=(const GFile&) = delete;

    // Closes first; opens `name` on disk (found without regard to case) with
    // the C runtime's mode letters.
    virtual bool Open(const char* name, const char* mode);
    virtual void Close();
    // Bytes read, 0 at the end or when not open.
    virtual std::size_t Read(void* buffer, std::size_t count);
    virtual std::int64_t Tell();
    // Origin 0 start, 1 current, 2 end; 0, or -1 when not open.
    virtual int Seek(std::int64_t offset, int origin);
    // The next byte, or -1.
    virtual int GetChar();
    // One line into `line`: a "\n", "\r\n" or lone "\r" end comes back as
    // "\n". Answers the length including the line end; at the end of the data
    // the length read so far; 0 when `capacity` bytes came without a line end.
    int ReadLine(std::string& line, std::size_t capacity);
    virtual std::int64_t GetSize();
    virtual bool IsMemory() const { return false; }
    std::FILE* GetHandle() const { return stream_; }
    const GString& GetName() const { return name_; }

protected:
    GString name_ = "unknown";

private:
    std::FILE* stream_ = nullptr;
};
