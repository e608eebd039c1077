#include "GSys/Files/GFile.h"

#include "platform/PathResolver.h"

GFile::~GFile()
{
    if (stream_)
        std::fclose(stream_);
}

bool GFile::Open(const char* name, const char* mode)
{
    Close();
    name_ = name;
    const std::string path = PathResolver::instance().resolve(name);
    stream_ = std::fopen(path.c_str(), mode);
    if (stream_ && mode[0] != 'r')
        PathResolver::instance().invalidate();
    return stream_ != nullptr;
}

void GFile::Close()
{
    if (stream_)
        std::fclose(stream_);
    stream_ = nullptr;
}

std::size_t GFile::Read(void* buffer, std::size_t count)
{
    return stream_ ? std::fread(buffer, 1, count, stream_) : 0;
}

std::int64_t GFile::Tell()
{
    return stream_ ? ftello(stream_) : 0;
}

int GFile::Seek(std::int64_t offset, int origin)
{
    if (!stream_)
        return -1;
    static const int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2)
        return 0;
    return fseeko(stream_, offset, kOrigins[origin]) == 0 ? 0 : -1;
}

int GFile::GetChar()
{
    return stream_ ? std::fgetc(stream_) : -1;
}

int GFile::ReadLine(std::string& line, std::size_t capacity)
{
    line.clear();
    unsigned char byte;
    while (line.size() < capacity) {
        if (Read(&byte, 1) != 1)
            return static_cast<int>(line.size());
        if (byte == '\n' || byte == '\r') {
            line += '\n';
            // "\r\n" is one line end; a lone "\r" keeps the byte after it.
            if (byte == '\r' && Read(&byte, 1) == 1 && byte != '\n')
                Seek(-1, 1);
            return static_cast<int>(line.size());
        }
        line += static_cast<char>(byte);
    }
    return 0;
}

std::int64_t GFile::GetSize()
{
    if (!stream_)
        return 0;
    const std::int64_t position = Tell();
    Seek(0, 2);
    const std::int64_t size = Tell();
    Seek(position, 0);
    return size;
}
