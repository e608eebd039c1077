#include "platform/FileView.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

FileView MapFileView(const std::string& path)
{
    FileView view;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return view;
    view.found = true;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        view.size = static_cast<std::size_t>(info.st_size);
        void* mapped = ::mmap(nullptr, view.size, PROT_READ, MAP_SHARED, fd, 0);
        if (mapped != MAP_FAILED)
            view.data = static_cast<const std::uint8_t*>(mapped);
    }
    ::close(fd);
    return view;
}

void UnmapFileView(const std::uint8_t* data, std::size_t size)
{
    if (data)
        ::munmap(const_cast<std::uint8_t*>(data), size);
}
