// Writes files without ever leaving one half written. A file written from
// its start goes to a temporary file beside the target, which is renamed
// over the target only once every byte reached it: a full disk, an I/O error
// or a crash leaves the target as it was. Every step (each write, the flush,
// the sync, the close, the rename) is checked, and the first failure stays
// with the file.
#pragma once

#include "platform/Heap.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

// The name a new version of `target` is written under: hidden, so directory
// walks (which skip hidden names) never take a partial file in, and in the
// target's own folder, so the rename stays on one file system.
std::filesystem::path FileReplace_Temporary(const std::filesystem::path& target);

// A file being written. Opened with an fopen mode: "w..." writes a new
// version under a temporary name (FileReplace_Temporary, or another while
// that one is in use by this process), which takes the old file's mode and
// is refused where the old file could not be written; "a..." and "r+" write
// the target in place. Not movable: its stream refers to it.
class CheckedFile {
public:
    CheckedFile() = default;
    // An open file is abandoned: closing is the owner's decision.
    ~CheckedFile() { Abandon(); }
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    // False when it cannot be opened (Error() says why). `temporary` names
    // the temporary of a replacement instead of the usual one.
    bool Open(const std::filesystem::path& target, const char* mode, const std::filesystem::path& temporary = {});
    // All the bytes or a failure; after a failure every write fails.
    bool Write(const void* bytes, std::size_t size);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // A buffered C stream over the file for writers that want one (a writer
    // uses either the stream or Write): its writes are checked as Write's
    // are, and it also reads and seeks (a replacement reads what was written
    // so far). Null when not open.
    std::FILE* Stream() const { return stream_; }
    // Flushes, syncs (or leaves the sync to the thread's FileWriteBatch),
    // closes and renames a replacement over its target. True when the
    // target now holds every byte written; otherwise a replacement's
    // temporary is removed and its target is as it was.
    bool Close();
    // Closes without keeping anything: a replacement's target stays as it was.
    void Abandon();

    // The first failure's error number; 0 while there is none.
    int Error() const { return error_; }
    // The system's text for Error().
    std::string Reason() const;
    const std::filesystem::path& Target() const { return target_; }

private:
    bool Fail(int error);
    void CloseStream();
    void ReleaseTemporary();
    // The stream's functions (fopencookie).
    static ssize_t CookieRead(void* file, char* bytes, std::size_t size);
    static ssize_t CookieWrite(void* file, const char* bytes, std::size_t size);
    static int CookieSeek(void* file, off64_t* offset, int whence);

    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    std::filesystem::path target_;
    std::filesystem::path temporary_;  // empty when written in place
    int error_ = 0;
    bool dropping_ = false;  // abandoning: what the stream still holds is not written
};

// Writes the bytes whole under the temporary name and renames them over
// `target`; on failure `target` stays as it was and `reason` says why
// ("<target>: <the system's reason>").
bool FileReplace_Write(const std::filesystem::path& target, std::string_view bytes, std::string* reason = nullptr);
inline bool FileReplace_Write(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                              std::string* reason = nullptr)
{
    return FileReplace_Write(target, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, reason);
}
// Whether `target` is a file holding exactly these bytes: a writer that finds
// it so can leave the file alone (its time stays, version control sees no change).
bool FileReplace_Holds(const std::filesystem::path& target, std::string_view bytes);

// The same through a temporary of the caller's choosing, for files whose
// working name is known to their users.
bool FileReplace_WriteVia(const std::filesystem::path& target, const std::filesystem::path& temporary,
                          std::string_view bytes, std::string* reason = nullptr);

// One save of many files (the editor's save of a level): while a batch lives
// on a thread, the files that thread closes are not synced one by one (a
// sync costs milliseconds, a level may have thousands of files); Sync then
// syncs each file system written once. The batch also keeps every file that
// failed meanwhile, so that its owner can name them. The innermost batch of
// the thread takes the notes.
class FileWriteBatch {
public:
    struct Failure {
        HeapString path;
        HeapString reason;  // the system's text
    };

    FileWriteBatch();
    // Syncs what was not synced yet.
    ~FileWriteBatch();
    FileWriteBatch(const FileWriteBatch&) = delete;
    FileWriteBatch& operator=(const FileWriteBatch&) = delete;

    // Syncs the file systems of the files written so far; false, with a
    // failure noted, when one could not be synced.
    bool Sync();
    const HeapVector<Failure>& Failures() const { return failures_; }

private:
    friend class CheckedFile;
    static FileWriteBatch* Current();
    // Notes a failed file in the thread's innermost batch, when there is one.
    static void NoteFailure(const std::filesystem::path& path, int error);
    void Written(const std::filesystem::path& folder);

    FileWriteBatch* outer_;
    HeapVector<Failure> failures_;
    HeapVector<HeapString> unsynced_;  // one folder of each file system written and not synced yet
    HeapVector<std::uint64_t> devices_;  // their file systems, in the same order
};

// A seam for the tests of a full disk or a failing device: from now on the
// n-th operation of that kind (1 the next one) in CheckedFile and
// FileWriteBatch fails with the error number `error` (ENOSPC, EIO), once.
// Each kind counts on its own; n 0 disarms it.
enum class FileFault { Write, Flush, Sync, Rename };
void FileFault_Set(FileFault kind, int n, int error);
