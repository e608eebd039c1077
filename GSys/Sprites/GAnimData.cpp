#include "GSys/Sprites/GAnimData.h"

#include "GSys/Core/GMem.h"
#include "GSys/Files/GFile.h"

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

bool GAnimData::ReadAt(std::int64_t offset, std::uint32_t size, GVector<std::uint8_t>& out)
{
    if (!file_ || offset < 0 || size > file_->GetSize() || file_->Seek(offset, 0) != 0)
        return false;
    out.resize(size);
    return file_->Read(out.data(), size) == size;
}
