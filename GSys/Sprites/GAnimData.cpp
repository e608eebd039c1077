#include "GSys/Sprites/GAnimData.h"

#include "GSys/Core/GMem.h"
#include "GSys/Files/GFile.h"
#include "GSys/Sprites/GSprFormat.h"

GAnimData& GAnimData::Instance()
{
    static GAnimData data;
    return data;
}

void GAnimData::Open()
{
    Close();
    file_ = G_NEW(GFile);
    if (file_ && !file_->Open("animdata.pck", "rb"))
        Close();
}

void GAnimData::Close()
{
    GMem_Delete(file_);
    file_ = nullptr;
}

bool GAnimData::ReadPlanes(std::int64_t offset, std::uint32_t size, std::size_t planeBytes,
                           GVector<std::uint8_t>& planes)
{
    if (!file_ || offset < 0 || size > file_->GetSize() || file_->Seek(offset, 0) != 0)
        return false;
    GVector<std::uint8_t> block(size);
    return file_->Read(block.data(), size) == size && GSprFormat::Unpack(block, planeBytes, planes);
}
