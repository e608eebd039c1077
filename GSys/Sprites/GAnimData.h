// The sprites' frame data file "animdata.pck": the compressed pixels of
// packed sprite frames, read and unpacked when a frame is first drawn.
#pragma once

#include "GSys/Core/GMem.h"

#include "GSys/Pictures/GSurface.h"

class GFile;

class GAnimData : public GPackedSource {
public:
    static GAnimData& Instance();

    // Opens "animdata.pck" (again, after it was rewritten); a missing file
    // is not an error: packed frames then stay empty.
    void Open();
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    bool ReadPlanes(std::int64_t offset, std::uint32_t size, std::size_t planeBytes,
                    GVector<std::uint8_t>& planes) override;

private:
    GFile* file_ = nullptr;
};
