#include "platform/FileReplace.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

// The seam's countdowns and errors, by FileFault.
std::mutex gFaultMutex;
int gFaultLeft[4] = {};
int gFaultError[4] = {};

// The error the seam makes this operation fail with; 0 for none.
int TakeFault(FileFault kind)
{
    const auto i = static_cast<std::size_t>(kind);
    const std::lock_guard lock(gFaultMutex);
    if (gFaultLeft[i] == 0 || --gFaultLeft[i] > 0)
        return 0;
    return gFaultError[i];
}

// Temporaries this process is writing: a second writer of the same target
// takes another name instead of truncating the first one's file.
std::mutex gTemporaryMutex;
HeapSet<HeapString> gTemporaries;

// ".<name>.part", or ".<name>.<n>.part" for n > 0; the name is shortened
// where the whole would be longer than a file name may be (the target's own
// name may be up to NAME_MAX bytes long).
fs::path TemporaryName(const fs::path& target, int n)
{
    const std::string suffix = n == 0 ? std::string(".part") : "." + std::to_string(n) + ".part";
    const std::string name = target.filename().string();
    const std::size_t room = NAME_MAX - 1 - suffix.size();
    return target.parent_path() / ("." + name.substr(0, room) + suffix);
}

fs::path ClaimTemporary(const fs::path& target, const fs::path& chosen)
{
    const std::lock_guard lock(gTemporaryMutex);
    if (!chosen.empty()) {
        gTemporaries.insert(HeapString(chosen.string()));
        return chosen;
    }
    for (int n = 0;; ++n) {
        fs::path temporary = TemporaryName(target, n);
        if (gTemporaries.insert(HeapString(temporary.string())).second)
            return temporary;
    }
}

thread_local FileWriteBatch* tBatch = nullptr;

}  // namespace

fs::path FileReplace_Temporary(const fs::path& target)
{
    return TemporaryName(target, 0);
}

void FileFault_Set(FileFault kind, int n, int error)
{
    const auto i = static_cast<std::size_t>(kind);
    const std::lock_guard lock(gFaultMutex);
    gFaultLeft[i] = n > 0 ? n : 0;
    gFaultError[i] = error;
}

// ----------------------------------------------------------------- the file

ssize_t CheckedFile::CookieRead(void* file, char* bytes, std::size_t size)
{
    return ::read(static_cast<CheckedFile*>(file)->fd_, bytes, size);
}

ssize_t CheckedFile::CookieWrite(void* file, const char* bytes, std::size_t size)
{
    auto* self = static_cast<CheckedFile*>(file);
    // While abandoning, what the stream still holds goes nowhere.
    if (self->dropping_)
        return static_cast<ssize_t>(size);
    if (self->Write(bytes, size))
        return static_cast<ssize_t>(size);
    errno = self->error_;
    return -1;
}

int CheckedFile::CookieSeek(void* file, off64_t* offset, int whence)
{
    const off64_t at = ::lseek64(static_cast<CheckedFile*>(file)->fd_, *offset, whence);
    if (at < 0)
        return -1;
    *offset = at;
    return 0;
}

bool CheckedFile::Open(const fs::path& target, const char* mode, const fs::path& temporary)
{
    Abandon();
    error_ = 0;
    target_ = target;
    temporary_.clear();
    const bool replace = mode[0] == 'w';
    const bool reads = std::strchr(mode, '+') != nullptr || mode[0] == 'r';
    int flags = O_CLOEXEC | (reads ? O_RDWR : O_WRONLY);
    if (replace)
        flags |= O_CREAT | O_TRUNC;
    else if (mode[0] == 'a')
        flags |= O_CREAT | O_APPEND;
    if (replace)
        temporary_ = ClaimTemporary(target, temporary);
    struct stat old {};
    const bool replacing = replace && ::stat(target.c_str(), &old) == 0;
    if (replacing && ::access(target.c_str(), W_OK) != 0) {
        const int error = errno;
        ReleaseTemporary();
        return Fail(error);
    }
    fd_ = ::open((replace ? temporary_ : target).c_str(), flags, 0666);
    if (fd_ < 0) {
        const int error = errno;
        ReleaseTemporary();
        return Fail(error);
    }
    if (replacing)
        ::fchmod(fd_, old.st_mode & 07777);
    const cookie_io_functions_t io{CookieRead, CookieWrite, CookieSeek, nullptr};
    stream_ = ::fopencookie(this, reads ? (mode[0] == 'a' ? "a+" : "r+") : (mode[0] == 'a' ? "a" : "w"), io);
    if (!stream_) {
        const int error = errno;
        Abandon();
        return Fail(error);
    }
    // Written in place, the file may be new.
    if (!replace)
        PathResolver::instance().invalidate();
    return true;
}

bool CheckedFile::Fail(int error)
{
    if (error_ == 0) {
        error_ = error != 0 ? error : EIO;
        FileWriteBatch::NoteFailure(target_, error_);
    }
    return false;
}

bool CheckedFile::Write(const void* bytes, std::size_t size)
{
    if (fd_ < 0 || error_ != 0)
        return false;
    if (const int fault = TakeFault(FileFault::Write))
        return Fail(fault);
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(fd_, at, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return Fail(written < 0 ? errno : ENOSPC);
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void CheckedFile::CloseStream()
{
    if (!stream_)
        return;
    // A failing write of what the stream held has failed the file already.
    if (std::fclose(stream_) != 0 && !dropping_)
        Fail(errno);
    stream_ = nullptr;
}

bool CheckedFile::Close()
{
    if (fd_ < 0)
        return false;
    if (const int fault = TakeFault(FileFault::Flush))
        Fail(fault);
    CloseStream();
    if (error_ == 0) {
        if (FileWriteBatch* batch = FileWriteBatch::Current())
            batch->Written(target_.has_parent_path() ? target_.parent_path() : fs::path("."));
        else if (const int fault = TakeFault(FileFault::Sync))
            Fail(fault);
        else if (::fdatasync(fd_) != 0)
            Fail(errno);
    }
    // Linux releases the descriptor even when close reports EINTR.
    if (::close(fd_) != 0 && errno != EINTR)
        Fail(errno);
    fd_ = -1;
    if (!temporary_.empty()) {
        if (error_ == 0) {
            if (const int fault = TakeFault(FileFault::Rename))
                Fail(fault);
            else if (::rename(temporary_.c_str(), target_.c_str()) != 0)
                Fail(errno);
        }
        if (error_ != 0)
            ::unlink(temporary_.c_str());
        ReleaseTemporary();
    }
    PathResolver::instance().invalidate();
    return error_ == 0;
}

void CheckedFile::Abandon()
{
    if (fd_ < 0)
        return;
    dropping_ = true;
    CloseStream();
    dropping_ = false;
    ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        ReleaseTemporary();
    }
}

void CheckedFile::ReleaseTemporary()
{
    if (temporary_.empty())
        return;
    const std::lock_guard lock(gTemporaryMutex);
    gTemporaries.erase(HeapString(temporary_.string()));
}

std::string CheckedFile::Reason() const
{
    return std::strerror(error_);
}

// ------------------------------------------------------------ whole files

bool FileReplace_Holds(const fs::path& target, std::string_view bytes)
{
    std::error_code error;
    if (fs::file_size(target, error) != bytes.size() || error)
        return false;
    std::FILE* file = std::fopen(target.c_str(), "rb");
    if (!file)
        return false;
    std::string held(bytes.size(), '\0');
    const bool read = std::fread(held.data(), 1, held.size(), file) == held.size();
    std::fclose(file);
    return read && held == bytes;
}

bool FileReplace_Write(const fs::path& target, std::string_view bytes, std::string* reason)
{
    return FileReplace_WriteVia(target, {}, bytes, reason);
}

bool FileReplace_WriteVia(const fs::path& target, const fs::path& temporary, std::string_view bytes,
                          std::string* reason)
{
    CheckedFile file;
    if (file.Open(target, "wb", temporary) && file.Write(bytes) && file.Close())
        return true;
    if (reason)
        *reason = target.string() + ": " + file.Reason();
    return false;
}

// ------------------------------------------------------------------ batches

FileWriteBatch::FileWriteBatch() : outer_(tBatch)
{
    tBatch = this;
}

FileWriteBatch::~FileWriteBatch()
{
    Sync();
    tBatch = outer_;
}

FileWriteBatch* FileWriteBatch::Current()
{
    return tBatch;
}

void FileWriteBatch::NoteFailure(const fs::path& path, int error)
{
    if (tBatch)
        tBatch->failures_.push_back({HeapString(path.string()), HeapString(std::strerror(error))});
}

void FileWriteBatch::Written(const fs::path& folder)
{
    struct stat info {};
    const std::uint64_t device = ::stat(folder.c_str(), &info) == 0 ? info.st_dev : UINT64_MAX;
    for (std::uint64_t known : devices_)
        if (known == device)
            return;
    devices_.push_back(device);
    unsynced_.emplace_back(folder.string());
}

bool FileWriteBatch::Sync()
{
    bool synced = true;
    for (const HeapString& folder : unsynced_) {
        int error = TakeFault(FileFault::Sync);
        if (error == 0) {
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0 || ::syncfs(fd) != 0)
                error = errno;
            if (fd >= 0)
                ::close(fd);
        }
        if (error != 0) {
            failures_.push_back({folder, HeapString(std::strerror(error))});
            synced = false;
        }
    }
    unsynced_.clear();
    devices_.clear();
    return synced;
}
