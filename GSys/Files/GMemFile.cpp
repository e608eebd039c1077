#include "GSys/Files/GMemFile.h"

#include <cstring>

#include "GSys/Core/GMem.h"
#include "platform/FileView.h"
#include "platform/PathResolver.h"

GMemFile::~GMemFile()
{
    Close();
}

void GMemFile::Close()
{
    if (mapped_)
        UnmapFileView(data_, size_);
    else if (release_)
        release_(data_);
    else if (owns_ && data_)
        GMem_Free(const_cast<std::uint8_t*>(data_));
    data_ = nullptr;
    size_ = 0;
    position_ = 0;
    owns_ = false;
    mapped_ = false;
    release_ = nullptr;
    GFile::Close();
}

std::size_t GMemFile::Read(void* buffer, std::size_t count)
{
    if (!data_ || count == 0 || position_ < 0 || position_ >= static_cast<std::int64_t>(size_))
        return 0;
    const std::size_t available = size_ - static_cast<std::size_t>(position_);
    const std::size_t n = count < available ? count : available;
    std::memcpy(buffer, data_ + position_, n);
    position_ += static_cast<std::int64_t>(n);
    return n;
}

std::int64_t GMemFile::Tell()
{
    return data_ ? position_ : 0;
}

int GMemFile::Seek(std::int64_t offset, int origin)
{
    if (!data_)
        return -1;
    if (origin == 0)
        position_ = offset;
    else if (origin == 1)
        position_ += offset;
    else if (origin == 2)
        position_ = static_cast<std::int64_t>(size_) + offset;
    return 0;
}

int GMemFile::GetChar()
{
    if (!data_ || position_ < 0 || position_ >= static_cast<std::int64_t>(size_))
        return -1;
    return data_[position_++];
}

bool GMemFile::Attach(const std::uint8_t* data, std::size_t size, bool owns)
{
    Close();
    if (!data)
        return false;
    data_ = data;
    size_ = size;
    owns_ = owns;
    return true;
}

bool GMemFile::Attach(const std::uint8_t* data, std::size_t size, Release release)
{
    Close();
    if (!data)
        return false;
    data_ = data;
    size_ = size;
    release_ = std::move(release);
    return true;
}

bool GMemFile::LoadFromDisk(const char* name, const char* mode, bool map)
{
    Close();
    name_ = name;
    const std::string path = PathResolver::instance().resolve(name);
    if (map) {
        // An empty file cannot be mapped; it has no content to show.
        const FileView view = MapFileView(path);
        if (!view.data)
            return false;
        data_ = view.data;
        size_ = view.size;
        mapped_ = true;
        return true;
    }
    GFile disk;
    if (!disk.Open(name, mode))
        return false;
    const std::int64_t size = disk.GetSize();
    auto* buffer = static_cast<std::uint8_t*>(G_ALLOC(static_cast<std::size_t>(size > 0 ? size : 1)));
    if (!buffer || disk.Read(buffer, static_cast<std::size_t>(size)) != static_cast<std::size_t>(size)) {
        GMem_Free(buffer);
        return false;
    }
    return Attach(buffer, static_cast<std::size_t>(size), true);
}
